#include "open_link_cases.h"

#include "app/startup/release_view.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvel::test {

using components::pages::InvalidLinkNotice;
using components::pages::OpenLinkFailedNotice;

std::vector<OpenLinkCase> OpenLinkCases() {
    const auto failed = QString::fromUtf8(OpenLinkFailedNotice);
    const auto invalid = QString::fromUtf8(InvalidLinkNotice);
    return {
        {"Opened", QStringLiteral("https://downloads.quorvel.example/q.deb"), true, false, true, std::nullopt},
        {"Refused", QStringLiteral("https://downloads.quorvel.example/q.deb"), false, false, true, failed},
        {"Throws", QStringLiteral("http://downloads.quorvel.example/q.deb"), true, true, true, failed},
        {"Relative", QStringLiteral("downloads/q.deb"), true, false, false, invalid},
        {"RootRelative", QStringLiteral("/q.deb"), true, false, false, invalid},
        {"OtherScheme", QStringLiteral("ftp://downloads.quorvel.example/q.deb"), true, false, false, invalid},
        {"FileScheme", QStringLiteral("file:///etc/passwd"), true, false, false, invalid},
    };
}

void Arrange(const OpenLinkCase& c, update::UpdateCheckResult& offer, FakeLauncher& launcher) {
    auto release = std::make_shared<update::LatestReleaseResponse>(*offer.Release);
    release->DownloadUrl = c.url;
    offer.Release = std::move(release);
    launcher.Opened.clear();
    launcher.Accepts = c.accepts;
    launcher.Error = c.throws ? std::make_exception_ptr(std::runtime_error("no browser")) : nullptr;
}

void ExpectOutcome(const OpenLinkCase& c, const FakeLauncher& launcher, const TestRenderer& ui) {
    EXPECT_EQ(launcher.Opened, c.launched ? std::vector<QUrl>{QUrl(c.url)} : std::vector<QUrl>{});
    const auto notice = ui.TryFind(QStringLiteral("div.release-notice[role=alert]"));
    EXPECT_EQ(notice ? std::optional<QString>(notice->Text()) : std::nullopt, c.notice);
}

}  // namespace quorvel::test
