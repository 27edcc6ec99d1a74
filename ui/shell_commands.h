// Opening files and folders with the shell: the command parameters.
#pragma once

#include <string>

namespace n_pov {

// Parameters of the system's "Open with" chooser and of Explorer selecting a file. A path
// holding a double quote cannot be quoted safely for these command lines and yields "".
std::wstring OpenWithParameters(const std::wstring& path);
std::wstring SelectInExplorerParameters(const std::wstring& path);

}  // namespace n_pov
