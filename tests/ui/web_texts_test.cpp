/*
 * Tests the fixed web texts. VisitAddress appends a query naming the program and its version, and
 * LinkMarkup wraps an address in an a element. Every page address shares one documentation domain.
 * VersionLine names the edition's bit width, and the shell parameter builders quote paths as in
 * the shell commands tests.
 */
#include "ui/web_texts.h"

#include <gtest/gtest.h>

namespace n_pov {
namespace {

TEST(WebTexts, AddressesCarryTheVisitQueryAndStayOnTheDocumentationDomain) {
  EXPECT_EQ(VisitAddress(kDonatePage), std::wstring(kDonatePage) + L"?from=Kivo Encoder v1.4.6");
  EXPECT_EQ(LinkMarkup(kPartnerPage), L"<a>" + std::wstring(kPartnerPage) + L"</a>");
  for (const wchar_t* page : {kHomePage, kPartnerPage, kDonatePage}) {
    EXPECT_NE(std::wstring(page).find(L"example.org/"), std::wstring::npos);
  }
  EXPECT_NE(std::wstring(kHomePage).find(L"/Kivo Encoder"), std::wstring::npos);
  EXPECT_NE(std::wstring(kPartnerPage).find(L"/kivo-encoder"), std::wstring::npos);
}

// The two lines differ only in the edition number after the program name.
TEST(WebTexts, TheVersionLineNamesTheEdition) {
  EXPECT_EQ(VersionLine(Edition::k32Bit), L"Kivo Encoder 32 v1.4.6 (2015.12.27)");
  EXPECT_EQ(VersionLine(Edition::k64Bit), L"Kivo Encoder 64 v1.4.6 (2015.12.27)");
}

TEST(WebTexts, ShellParametersQuoteThePathAndRefuseEmbeddedQuotes) {
  EXPECT_EQ(OpenWithParameters(L"C:\\a b\\x.mp4"), L"shell32.dll,OpenAs_RunDLL \"C:\\a b\\x.mp4\"");
  EXPECT_EQ(SelectInExplorerParameters(L"C:\\v\\clip.avi"), L"/select,\"C:\\v\\clip.avi\"");
  EXPECT_EQ(SelectInExplorerParameters(L"C:\\v\\x\" /root,C:\\"), L"");
  EXPECT_EQ(OpenWithParameters(L""), L"");
}

}  // namespace
}  // namespace n_pov
