// A suite's fixture class is named after the suite, which the rules leave alone.
class QueueSuite {};
#define TEST_F(suite, name) void suite##name()
TEST_F(QueueSuite, Runs) {}
