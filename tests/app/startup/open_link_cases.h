#pragma once
// The outcomes of a page's open button, shared by the start-up and Updates
// pages, which open the download link the same way: each page runs every
// case through its own wiring.
#include "startup_fakes.h"
#include "support/ui/test_renderer.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvel::test {

struct OpenLinkCase {
    const char* name;
    QString url;
    bool accepts;    // the launcher's answer
    bool throws;     // the launcher throws instead
    bool launched;   // the link reaches the launcher
    std::optional<QString> notice;
};

// Opened, refused, throwing, relative and non-http(s) links.
std::vector<OpenLinkCase> OpenLinkCases();

// `offer` with the case's download link, and the launcher scripted for it.
void Arrange(const OpenLinkCase& c, update::UpdateCheckResult& offer, FakeLauncher& launcher);

// The link given to the launcher and the notice the page shows.
void ExpectOutcome(const OpenLinkCase& c, const FakeLauncher& launcher, const TestRenderer& ui);

}  // namespace quorvel::test
