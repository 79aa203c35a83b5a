// Copying a chosen file into the cache, the workspace's cache file names and
// deletion, and the WAV duration read before a run.
#include "app/components/cache_files.h"
#include "app/components/import_copier.h"
#include "app/components/wav_duration.h"
#include "base/errors.h"
#include "core/audio_errors.h"
#include "core/cache_file_deletion.h"
#include "support/event_loop.h"
#include "support/ui/memory_file.h"
#include "support/wav_fixture.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <mutex>

namespace quorvel::components::pages {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The values run 0, 31, 62 and so on, and repeat only after 251 bytes, a prime number. A chunk
// that was lost, doubled or put in the wrong place therefore shows up in a comparison, unless it
// is shifted by a multiple of 251.
QByteArray Pattern(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    return bytes;
}

class ImportCopierTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return QDir(folder_.path()).filePath(name); }

    // A missing file also gives an empty array, so a test that expects an empty copy has to check
    // separately that the file exists.
    QByteArray Copied() const {
        QFile file(destination_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs the copy to its end while the event loop turns, and returns the number of bytes copied
    // or throws what the copy threw. The lock allows the percentages to be reported from another
    // thread; the tests read them only after this has returned.
    qint64 Copy(const test::MemoryFile& file, qint64 maxBytes = ImportCopier::MaxBytes) {
        auto onPercent = [this](int percent) {
            std::lock_guard lock(mutex_);
            percents_.push_back(percent);
        };
        return test::wait(ImportCopier::CopyAsync(file.File, destination_, onPercent, maxBytes));
    }

    QTemporaryDir folder_;
    QString destination_ = Path(QStringLiteral("imported-copy.mp3"));
    std::mutex mutex_;
    std::vector<int> percents_;
};

TEST_F(ImportCopierTest, StreamedCopyIsExactAndReportsEachNewPercentOnce) {
    // The extra 123 bytes make the last chunk a partial one, so a copy that handled only whole
    // buffers would come out short.
    const auto content = Pattern(10 * ImportCopier::BufferBytes + 123);
    EXPECT_EQ(Copy(test::MakeMemoryFile(QStringLiteral("a.mp3"), content)), content.size());
    EXPECT_EQ(Copied(), content);
    // At most one report per chunk read, each a new, higher value, ending at 100.
    ASSERT_FALSE(percents_.empty());
    // Ten full buffers and a rest are 11 reads if each fills its buffer; 20 leaves room for some
    // shorter ones.
    EXPECT_LE(percents_.size(), 20u);
    // The search looks for a neighbour that is not higher than the one before it. In 9, 18, 18 it
    // would stop at the repeated 18, so finding nothing means that the values strictly rise.
    EXPECT_TRUE(std::adjacent_find(percents_.begin(), percents_.end(), std::greater_equal<>()) == percents_.end());
    EXPECT_EQ(percents_.back(), 100);
}

TEST_F(ImportCopierTest, AFileWithoutAKnownSizeIsCopiedWithoutPercentages) {
    const auto content = Pattern(3 * ImportCopier::BufferBytes);
    // The last argument is the size the page reports. With 0 there is no total to take a
    // percentage of, although three buffers of bytes do arrive.
    Copy(test::MakeMemoryFile(QStringLiteral("a.mp3"), content, 0));
    EXPECT_EQ(Copied(), content);
    EXPECT_THAT(percents_, IsEmpty());
}

TEST_F(ImportCopierTest, AnEmptyFileGivesAnEmptyCopy) {
    Copy(test::MakeMemoryFile(QStringLiteral("empty.wav"), QByteArray()));
    EXPECT_TRUE(QFileInfo(destination_).isFile());
    EXPECT_EQ(Copied(), QByteArray());
}

TEST_F(ImportCopierTest, ExactlyTheCapIsAcceptedOneByteMoreIsRefusedBeforeAnyRead) {
    // The reported size and the content are set apart, so the cap can be tested with three bytes
    // instead of a huge file. It also shows that fewer bytes than reported are not an error.
    auto atCap = test::MakeMemoryFile(QStringLiteral("big.mp3"), QByteArray("abc"), ImportCopier::MaxBytes);
    Copy(atCap);
    EXPECT_EQ(Copied(), QByteArray("abc"));

    auto overCap = test::MakeMemoryFile(QStringLiteral("big.mp3"), QByteArray("abc"), ImportCopier::MaxBytes + 1);
    EXPECT_THROW(Copy(overCap), platform::FileSizeLimitExceeded);
    // No read at all means that the reported size alone was enough to refuse the file.
    EXPECT_EQ(overCap.Source->Reads(), 0);
    EXPECT_FALSE(QFileInfo::exists(destination_)) << "the refused copy is deleted";
}

TEST_F(ImportCopierTest, BytesPastTheCapFailTheCopyAndRemoveIt) {
    // The page reports a small size, but more bytes arrive than the cap allows.
    auto lying = test::MakeMemoryFile(QStringLiteral("a.mp3"), Pattern(5000), 10, std::nullopt, 1024);
    // The reported 10 bytes pass a check against the cap of 2000, so only counting the bytes as
    // they arrive can stop the 5000 that follow.
    EXPECT_THROW(Copy(lying, 2000), platform::FileSizeLimitExceeded);
    EXPECT_FALSE(QFileInfo::exists(destination_));
}

TEST_F(ImportCopierTest, TheNativePathIsReadDirectlyNotThroughThePage) {
    const auto native = Path(QStringLiteral("picked file.mp3"));
    const auto content = Pattern(5 * ImportCopier::BufferBytes + 7);
    QFile file(native);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // The page's side is given no content, so a correct copy can only have come from the native
    // file.
    auto picked = test::MakeMemoryFile(QStringLiteral("picked file.mp3"), QByteArray(), content.size(), native);
    Copy(picked);
    EXPECT_EQ(Copied(), content);
    EXPECT_EQ(picked.Source->Reads(), 0);
    EXPECT_EQ(percents_.back(), 100);
}

TEST_F(ImportCopierTest, TheNativePathHasTheSameCap) {
    const auto native = Path(QStringLiteral("grown.mp3"));
    QFile file(native);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Pattern(3000));
    file.close();
    // As for a file that grew after it was picked: the reported 500 bytes are under the cap of
    // 2000, but the file on disk holds 3000.
    auto picked = test::MakeMemoryFile(QStringLiteral("grown.mp3"), QByteArray(), 500, native);
    EXPECT_THROW(Copy(picked, 2000), platform::FileSizeLimitExceeded);
    EXPECT_FALSE(QFileInfo::exists(destination_));
}

TEST_F(ImportCopierTest, AStopEndsTheCopyAndLeavesNoFileOnEitherRoad) {
    const auto native = Path(QStringLiteral("long.mp3"));
    const auto content = Pattern(4 * ImportCopier::BufferBytes);
    QFile file(native);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    std::stop_source quitting;
    // The stop is requested before the copy begins, so the outcome does not depend on timing.
    quitting.request_stop();
    // The first file can be read only through the page, the second only from its native path. Both
    // use the same destination, so a copy left by the first would be seen.
    for (const auto& picked : {test::MakeMemoryFile(QStringLiteral("long.mp3"), content),
                               test::MakeMemoryFile(QStringLiteral("long.mp3"), QByteArray(), content.size(), native)}) {
        EXPECT_THROW(test::wait(ImportCopier::CopyAsync(picked.File, destination_, {}, ImportCopier::MaxBytes,
                                                        quitting.get_token())),
                     OperationCanceled);
        EXPECT_FALSE(QFileInfo::exists(destination_));
    }
}

TEST_F(ImportCopierTest, ACopyThatCannotBeCreatedIsAnError) {
    // The folders above the copy do not exist, and the copier is expected to fail rather than
    // create them.
    destination_ = Path(QStringLiteral("no/such/folder/copy.mp3"));
    EXPECT_THROW(Copy(test::MakeMemoryFile(QStringLiteral("a.mp3"), QByteArray("abc"))), std::runtime_error);
}

TEST(CacheFilesTest, ImportExtensionKeepsOnlyPlainLettersAndDigits) {
    // The extension starts at the last dot and keeps its case, so archive.tar.GZ gives .GZ. One
    // character after that dot other than an ASCII letter or digit drops the whole extension
    // instead of being cut out: x.mp3;rm -rf gives nothing, not .mp3.
    const std::pair<const char*, const char*> cases[] = {
        {"speech.mp3", ".mp3"},   {"archive.tar.GZ", ".GZ"},    {"no extension", ""},
        {"ends with.", ""},       {"x.mp3;rm -rf", ""},         {"x.$(touch pwned)", ""},
        {"x. mp3", ""},           {"x.wäv", ""},                {"-i \"a\".wav", ".wav"},
        {".hidden", ".hidden"},   {"", ""},
    };
    for (const auto& [name, extension] : cases)
        EXPECT_EQ(ImportExtension(QString::fromUtf8(name)), QString::fromUtf8(extension)) << name;
}

TEST(CacheFilesTest, FreshNamesArePrefixGuidAndExtension) {
    const auto a = FreshCacheFileName(QStringLiteral("imported-"), QStringLiteral(".mp3"));
    const auto b = FreshCacheFileName(QStringLiteral("imported-"), QStringLiteral(".mp3"));
    EXPECT_NE(a, b);
    // The GUID is in lower case and without braces: groups of 8, 4, 4, 4 and 12 hexadecimal
    // digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^imported-[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\.mp3$"))
                    .match(a)
                    .hasMatch())
        << a.toStdString();
}

TEST(CacheFilesTest, OnlyFilesInsideTheCacheAreDeleted) {
    QTemporaryDir root;
    const QString cache = QDir(root.path()).filePath(QStringLiteral("cache"));
    // Makes the folders above the path as well, because some cases lie in folders that do not
    // exist yet.
    const auto write = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    };
    struct Case {
        const char* name;
        QString path;
        bool create;
        bool deleted;
    };
    // The look-alike and the climbing path both begin with the cache's own path as text, so a
    // plain prefix comparison would delete them. The first needs the separator to count, the
    // second needs the dots resolved before comparing.
    const Case cases[] = {
        {"directly in the cache", cache + "/converted-1.wav", true, true},
        {"in the application folder", cache + "/Quorvel/recording-1.wav", true, true},
        {"the cache with a trailing separator", cache + "//converted-2.wav", true, true},
        {"outside", root.path() + "/elsewhere.wav", true, false},
        {"a look-alike prefix", cache + "-other/converted.wav", true, false},
        {"climbing out", cache + "/../escaped.wav", true, false},
        {"missing", cache + "/gone.wav", false, false},
        {"a folder", cache + "/folder", false, false},
        {"empty", QString(), false, false},
        {"blank", QStringLiteral("  "), false, false},
    };
    // This also creates the cache folder itself, which has to exist before a path that climbs out
    // through it can be opened.
    QDir().mkpath(cache + "/folder");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.create) write(c.path);
        EXPECT_EQ(DeleteCacheFile(cache, c.path), c.deleted);
        if (c.create) {
            // The answer and the disk have to agree: a file reported as deleted is gone, and a
            // refused one is still there.
            EXPECT_EQ(QFileInfo::exists(c.path), !c.deleted);
        }
    }
    EXPECT_TRUE(QFileInfo(cache + "/folder").isDir());
}

TEST(WavDurationTest, DataSizeOverByteRate) {
    QTemporaryDir folder;
    const auto path = QDir(folder.path()).filePath(QStringLiteral("a.wav"));
    // 24000 samples in 1.5 s are 16000 a second, so the expected value rests on the fixture's
    // default format.
    test::WavFixture().Samples(std::vector<qint32>(24000, 0)).WriteTo(path);
    EXPECT_EQ(ReadWavDuration(path), TimeSpan::FromMilliseconds(1500));
}

TEST(WavDurationTest, AZeroByteRateIsAnErrorNotInfinity) {
    QTemporaryDir folder;
    const auto path = QDir(folder.path()).filePath(QStringLiteral("a.wav"));
    // The samples keep the data size above zero, so dividing it by a zero rate would give
    // infinity. The rate is at offset 28: 12 bytes of RIFF header, 8 of chunk header, then 2 for
    // the format, 2 for the channels and 4 for the sample rate.
    auto bytes = test::WavFixture().Samples(std::vector<qint32>(1600, 0)).Bytes();
    // The byte rate field of the plain format chunk.
    for (int i = 28; i < 32; ++i) bytes[i] = 0;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    EXPECT_THROW(ReadWavDuration(path), CorruptAudio);
}

TEST(WavDurationTest, MissingAndForeignFilesAreErrors) {
    QTemporaryDir folder;
    const auto path = QDir(folder.path()).filePath(QStringLiteral("a.wav"));
    // Checked before the file is written at the same path, so a missing file and one that is not
    // WAV are told apart by the type of error.
    EXPECT_THROW(ReadWavDuration(path), FileNotFound);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ID3 not a wave file at all");
    file.close();
    EXPECT_THROW(ReadWavDuration(path), CorruptAudio);
}

}  // namespace
}  // namespace quorvel::components::pages
