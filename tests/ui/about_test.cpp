/*
 * Checks the about box's strings: VisitAddress appends a query naming the version, LinkMarkup
 * wraps an address in an anchor tag, all three pages stay on one documentation domain, and
 * VersionLine differs between editions only in the 32 or 64 after the name.
 */
#include "ui/about.h"

#include <gtest/gtest.h>

namespace n_pov {
namespace {

TEST(About, AddressesCarryTheVisitQueryAndStayOnTheDocumentationDomain) {
  EXPECT_EQ(VisitAddress(kDonatePage), std::wstring(kDonatePage) + L"?from=Kivo Encoder v1.4.6");
  EXPECT_EQ(LinkMarkup(kPartnerPage), L"<a>" + std::wstring(kPartnerPage) + L"</a>");
  for (const wchar_t* page : {kHomePage, kPartnerPage, kDonatePage}) {
    EXPECT_NE(std::wstring(page).find(L"example.org/"), std::wstring::npos);
  }
  EXPECT_NE(std::wstring(kHomePage).find(L"/Kivo Encoder"), std::wstring::npos);
  EXPECT_NE(std::wstring(kPartnerPage).find(L"/kivo-encoder"), std::wstring::npos);
}

TEST(About, TheVersionLineNamesTheEdition) {
  EXPECT_EQ(VersionLine(t_Edition::k32Bit), L"Kivo Encoder 32 v1.4.6 (2015.12.27)");
  EXPECT_EQ(VersionLine(t_Edition::k64Bit), L"Kivo Encoder 64 v1.4.6 (2015.12.27)");
}

}  // namespace
}  // namespace n_pov
