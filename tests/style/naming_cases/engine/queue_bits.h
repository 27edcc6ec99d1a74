// Names that break the house rules on purpose, beside names that keep them: the naming check
// must report exactly the ones listed in expected.txt.
namespace n_pov::helpers {

struct Row {
  int value;
};
enum class t_Colour { kRed, Green };
using Rows = int;
class t_Fine final {};
enum class t_Shade : int { kDark, k2Dark };
struct Forward;  // declared, defined elsewhere: not a definition of ours

}  // namespace n_pov::helpers

// struct InAComment { } is not code.
inline const char* kText = "struct InAString {";
