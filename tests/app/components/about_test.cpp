/*
 * Renders the About page against a temporary package folder and checks which of its states
 * appears: loading, the text, or one fixed error. A test writes the text file first, or leaves it
 * out, then renders the page, and reads the outcome back through CSS selectors on the renderer.
 * The folder, page services and renderer are members of the fixture, so each test starts with new
 * ones, while the application version is process-wide and is set again before each test.
 */
#include "app/components/about.h"
#include "app/components/page_routes.h"
#include "platform/ui/html_builder.h"
#include "platform/ui/html_serializer.h"
#include "support/ui/test_page_services.h"
#include "support/ui/test_renderer.h"

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace quorvel::components::pages {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
        // The same folder serves as both paths of the file system, so a file written there is the
        // one the page loads.
        page_.Registrations().AddSingleton<platform::FileSystem>(
            std::make_shared<platform::FileSystem>(package_.path(), package_.path()));
    }

    void WriteAboutFile(const QByteArray& bytes) {
        QFile file(QDir(package_.path()).filePath(AboutTextFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope, so the bytes are on disk
        // before a test calls Show.
        file.write(bytes);
    }

    std::shared_ptr<About> Show() {
        auto page = std::make_shared<About>(page_.Page());
        ui_.Render(page);
        return page;
    }

    QString Version() const { return ui_.Find("p.about-version").Text(); }

    QTemporaryDir package_;
    test::TestPageServices page_;
    platform::NavigationManager& navigation_ = page_.Navigation;
    test::TestRenderer ui_;
};

// Render is called by hand on a bare tree, without the test renderer, so the markup is the page's
// state before a load has ended.
TEST_F(AboutTest, StartsLoadingWithTheVersionShown) {
    About page(page_.Page());
    platform::RenderTree tree;
    platform::HtmlBuilder html(tree);
    page.Render(html);
    html.Finish();
    const auto markup = platform::ToHtml(tree);
    EXPECT_THAT(markup.toStdString(), HasSubstr("about-loading"));
    EXPECT_THAT(markup.toStdString(), HasSubstr("Version 9.8.7"));
    EXPECT_THAT(markup.toStdString(), Not(HasSubstr("about-error")));
    EXPECT_THAT(markup.toStdString(), Not(HasSubstr("about-text")));
}

// Directory puts a folder under the file's name, so the path exists but cannot be opened as a
// file.
enum class AboutFile { Missing, Directory, Written };

struct LoadCase {
    const char* name;
    AboutFile file;
    QByteArray content;
    // An empty string is not the same as none: EmptyFile expects a text element with nothing in
    // it, and no error.
    std::optional<QString> text;  // none: the fixed error is shown instead
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class AboutLoadTest : public AboutTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(AboutLoadTest, ShowsTheTextOrTheFixedErrorNeverBoth) {
    const auto& c = GetParam();
    if (c.file == AboutFile::Written) WriteAboutFile(c.content);
    if (c.file == AboutFile::Directory) {
        ASSERT_TRUE(QDir(package_.path()).mkdir(AboutTextFileName));
    }
    Show();
    EXPECT_FALSE(ui_.TryFind(".about-loading").has_value());
    EXPECT_EQ(Version(), QStringLiteral("Version 9.8.7"));
    if (c.text) {
        EXPECT_EQ(ui_.Find("pre.about-text").Text(), *c.text);
        EXPECT_FALSE(ui_.TryFind(".about-error").has_value());
    } else {
        EXPECT_EQ(ui_.Find("div.about-error[role=alert]").Text(), QString::fromUtf8(AboutLoadErrorText));
        EXPECT_FALSE(ui_.TryFind(".about-text").has_value());
    }
}

// The UTF-16 case passes its length, 6, because the bytes contain zeros: two for the mark, then h
// and i with a zero after each. Without the length the array would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    States, AboutLoadTest,
    ::testing::Values(
        LoadCase{"Utf8Text", AboutFile::Written, "Quorvel\ncaf\xc3\xa9 \xf0\x9f\x8e\x99",
                 QString::fromUtf8("Quorvel\ncaf\xc3\xa9 \xf0\x9f\x8e\x99")},
        LoadCase{"EmptyFile", AboutFile::Written, "", QString()},
        LoadCase{"MarkupStaysText", AboutFile::Written, "<script>alert('x')</script> & \"q\"",
                 QStringLiteral("<script>alert('x')</script> & \"q\"")},
        LoadCase{"Utf8ByteOrderMarkDropped", AboutFile::Written, "\xef\xbb\xbfhello", QStringLiteral("hello")},
        LoadCase{"Utf16ByteOrderMarkNamesTheEncoding", AboutFile::Written, QByteArray("\xff\xfeh\0i\0", 6),
                 QStringLiteral("hi")},
        LoadCase{"MissingFile", AboutFile::Missing, {}, std::nullopt},
        LoadCase{"UnreadableFile", AboutFile::Directory, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AboutTest, MarkupInTheTextIsNeverMarkupOnThePage) {
    WriteAboutFile("<b>bold</b>");
    Show();
    EXPECT_THAT(ui_.Markup().toStdString(), HasSubstr("&lt;b&gt;bold&lt;/b&gt;"));
    EXPECT_FALSE(ui_.TryFind("b").has_value());
}

TEST_F(AboutTest, ReturnGoesToTheWorkspaceInEveryState) {
    for (const bool fileExists : {true, false}) {
        SCOPED_TRACE(fileExists ? "loaded" : "failed");
        // The file from the first pass would otherwise still be there, and the second pass would
        // load it instead of failing.
        QFile::remove(QDir(package_.path()).filePath(AboutTextFileName));
        if (fileExists) WriteAboutFile("text");
        navigation_.NavigateTo(QStringLiteral("/about"));
        Show();
        ui_.Click(ui_.Find("button.about-return[type=button]"));
        // Both sides are made relative to the base, so an absolute address and a route can be
        // compared.
        EXPECT_EQ(navigation_.ToBaseRelativePath(navigation_.Uri()),
                  navigation_.ToBaseRelativePath(QString::fromLatin1(WorkspaceRoute)));
    }
}

}  // namespace
}  // namespace quorvel::components::pages
