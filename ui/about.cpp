#include "ui/about.h"

namespace n_pov {

// Placeholders under the documentation domain until the project has a site of its own.
const wchar_t kHomePage[] = L"https://www.example.org/Kivo Encoder";
const wchar_t kPartnerPage[] = L"https://partner.example.org/kivo-encoder";
const wchar_t kDonatePage[] = L"https://www.example.org/donate";
const wchar_t kVisitQuery[] = L"?from=Kivo Encoder v1.4.6";
const wchar_t kCreditsLine[] = L"\u00A9 2015 the Kivo Encoder team, team@example.org";

std::wstring VersionLine(t_Edition edition) {
  return std::wstring(ProgramTitle(edition)) + L" v1.4.6 (2015.12.27)";
}

std::wstring VisitAddress(const wchar_t* page) { return std::wstring(page) + kVisitQuery; }

std::wstring LinkMarkup(const wchar_t* page) { return L"<a>" + std::wstring(page) + L"</a>"; }

}  // namespace n_pov
