#include "system/win32/kill_on_close_job.h"

namespace n_pov::n_system {

HANDLE KillOnCloseJob() {
  static const HANDLE job = [] {
    // Default security: the handle is not inheritable, so no tool can keep the job alive.
    HANDLE made = CreateJobObjectW(nullptr, nullptr);
    if (!made) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(made);
      return HANDLE(nullptr);
    }
    return made;
  }();
  return job;
}

}  // namespace n_pov::n_system
