// Addresses and texts of the About box and the donation page.
#pragma once

#include <string>

#include "ui/edition.h"

namespace n_pov {

extern const wchar_t kHomePage[];     // shown in the About box's first link
extern const wchar_t kPartnerPage[];  // shown in the second link
extern const wchar_t kDonatePage[];
extern const wchar_t kVisitQuery[];  // "?from=Kivo Encoder v1.4.6"
extern const wchar_t kCreditsLine[];

// The About box's version line: "Kivo Encoder 32 v1.4.6 (2015.12.27)", with the edition's title.
std::wstring VersionLine(t_Edition edition);

// The page's address with the query that tells where the visitor came from.
std::wstring VisitAddress(const wchar_t* page);
// "<a>address</a>" for a SysLink control.
std::wstring LinkMarkup(const wchar_t* page);

}  // namespace n_pov
