/*
 * Converts release records and cache entries to and from JSON, driven by two tables that pair a
 * JSON name with a pointer to the field behind it. Reading goes from ParseJsonText to
 * ReleaseFromJson or CacheEntryFromJson, which match member names against the tables and pass the
 * values to the Read functions. Writing walks the same tables through ObjectWriter, so one row
 * serves both directions. A cache entry contains a release, and that part goes through the release
 * functions both ways.
 */
#include "update/release_json.h"

#include "update/json_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>
#include <variant>

namespace quorvel::update {
namespace {

using TextMember = std::optional<QString> LatestReleaseResponse::*;
using DateMember = std::optional<QDateTime> LatestReleaseResponse::*;
using IntegerMember = std::optional<std::int64_t> LatestReleaseResponse::*;

// The pointer type held in member decides how the field is converted. A field of a further type
// needs its own branch in ReadReleaseMember and in ToJson, because their last else treats whatever
// is neither text nor date as an integer.
struct ReleaseMember {
    QStringView name;
    std::variant<TextMember, DateMember, IntegerMember> member;
};

// Record order: the order they are written in.
const std::array<ReleaseMember, 15> releaseMembers{{
    {u"productCode", &LatestReleaseResponse::ProductCode},
    {u"productName", &LatestReleaseResponse::ProductName},
    {u"platform", &LatestReleaseResponse::Platform},
    {u"platformName", &LatestReleaseResponse::PlatformName},
    {u"channel", &LatestReleaseResponse::Channel},
    {u"version", &LatestReleaseResponse::Version},
    {u"publishedAtUtc", &LatestReleaseResponse::PublishedAtUtc},
    {u"downloadUrl", &LatestReleaseResponse::DownloadUrl},
    {u"sourceType", &LatestReleaseResponse::SourceType},
    {u"linkLabel", &LatestReleaseResponse::LinkLabel},
    {u"fileName", &LatestReleaseResponse::FileName},
    {u"fileSizeBytes", &LatestReleaseResponse::FileSizeBytes},
    {u"sha256", &LatestReleaseResponse::Sha256},
    {u"changelog", &LatestReleaseResponse::Changelog},
    {u"checkedAtUtc", &LatestReleaseResponse::CheckedAtUtc},
}};

// The release member has no row here: it is an object, not text, and both directions handle it
// apart under entryReleaseName.
struct EntryTextMember {
    QStringView name;
    std::optional<QString> ReleaseCacheEntry::*member;
};

const std::array<EntryTextMember, 4> entryTextMembers{{
    {u"productCode", &ReleaseCacheEntry::ProductCode},
    {u"platform", &ReleaseCacheEntry::Platform},
    {u"channel", &ReleaseCacheEntry::Channel},
    {u"eTag", &ReleaseCacheEntry::ETag},
}};
constexpr QStringView entryReleaseName = u"release";

// Marked noreturn so that ReadInteger can end in this call without returning a value. Callers pass
// the table's spelling of the name, so the message may differ in case from the input.
[[noreturn]] void ThrowWrongKind(QStringView name, const char* expected) {
    throw JsonError(QStringLiteral("The JSON member '%1' must be %2.")
                        .arg(name, QLatin1String(expected))
                        .toStdString());
}

// An object holding both "Version" and "version" matches one row twice; each value is stored in
// turn, so the member visited later wins.
bool SameName(const QString& key, QStringView name) {
    return QStringView(key).compare(name, Qt::CaseInsensitive) == 0;
}

std::optional<QString> ReadText(const QJsonValue& value, QStringView name) {
    if (value.isNull()) return std::nullopt;
    // This test has to come before toString, which gives an empty string for other kinds. A number
    // 5 therefore throws instead of turning into empty text.
    if (!value.isString()) ThrowWrongKind(name, "a string");
    return value.toString();
}

std::optional<QDateTime> ReadDate(const QJsonValue& value, QStringView name) {
    if (value.isNull()) return std::nullopt;
    if (!value.isString()) ThrowWrongKind(name, "an ISO 8601 date and time");
    // A written offset is kept, not converted: 10:00 with +02:00 stays that way and does not
    // become 08:00 UTC.
    QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    // fromString reports failure by an invalid value, not by an exception; without this test an
    // unusable date would be stored as if present.
    if (!parsed.isValid()) ThrowWrongKind(name, "an ISO 8601 date and time");
    // Text without an offset names no zone; read it as UTC, not as local time.
    if (parsed.timeSpec() == Qt::LocalTime) parsed.setTimeSpec(Qt::UTC);
    return parsed;
}

std::optional<std::int64_t> ReadInteger(const QJsonValue& value, QStringView name) {
    if (value.isNull()) return std::nullopt;
    if (value.isDouble()) {
        // Qt keeps integers exactly; a fraction or an out-of-range number has
        // no 64-bit value.
        constexpr qint64 marker = std::numeric_limits<qint64>::min();
        const qint64 integer = value.toInteger(marker);
        if (integer == marker && value.toDouble() != static_cast<double>(marker))
            ThrowWrongKind(name, "a whole number");
        return integer;
    }
    if (value.isString()) {
        // toLongLong alone would accept a leading plus, as in "+5"; the pattern turns that form
        // away. Beyond 64 bits ok is false, and either failure falls through to the throw below.
        static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
        const QString text = value.toString();
        bool ok = false;
        const qint64 integer = text.toLongLong(&ok);
        if (digits.match(text).hasMatch() && ok) return integer;
    }
    ThrowWrongKind(name, "a whole number");
}

QJsonObject RequireObject(const QJsonValue& value, QStringView what) {
    // toObject gives an empty object for other kinds, so without this test an array would read as
    // a record in which no member was present.
    if (!value.isObject()) ThrowWrongKind(what, "a JSON object");
    return value.toObject();
}

// Visiting picks the reader from the field's type at compile time. When a reader throws, fields
// set earlier stay set, but ReleaseFromJson then abandons the half-filled record.
void ReadReleaseMember(LatestReleaseResponse& release, const ReleaseMember& entry,
                       const QJsonValue& value) {
    std::visit(
        [&](auto member) {
            using Member = decltype(member);
            if constexpr (std::is_same_v<Member, TextMember>)
                release.*member = ReadText(value, entry.name);
            else if constexpr (std::is_same_v<Member, DateMember>)
                release.*member = ReadDate(value, entry.name);
            else
                release.*member = ReadInteger(value, entry.name);
        },
        entry.member);
}

// Compact JSON writer; strings escape everything outside printable ASCII so
// the stored text round-trips exactly, whatever the store does with bytes.
class ObjectWriter {
public:
    // The closing brace comes from Finish. In between, a caller follows each Name with exactly one
    // value, since commas and colons are written by Name alone.
    ObjectWriter() { out_.append('{'); }

    void Name(QStringView name) {
        if (!first_) out_.append(',');
        first_ = false;
        String(name);
        out_.append(':');
    }
    void Text(const std::optional<QString>& text) {
        if (text) String(*text);
        else Null();
    }
    void Date(const std::optional<QDateTime>& date) {
        if (!date) return Null();
        const int offset = date->offsetFromUtc();
        // Fixes the clock time to the same offset that is printed after it, so that the two
        // describe one instant whatever kind of time zone the date carries.
        const QDateTime local = date->toOffsetFromUtc(offset);
        QString text = local.toString(u"yyyy-MM-dd'T'HH:mm:ss");
        // Milliseconds are written only when not zero, 50 as .050; ReadDate accepts text with or
        // without them.
        if (local.time().msec() != 0) text += local.toString(u".zzz");
        // The sign is written separately because abs removes it. An offset of -12600 seconds gives
        // 210 minutes, then 3 and 30, and so -03:30.
        const int minutes = std::abs(offset) / 60;
        text += QStringLiteral("%1%2:%3")
                    .arg(QChar(offset < 0 ? u'-' : u'+'))
                    .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                    .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        String(text);
    }
    void Integer(const std::optional<std::int64_t>& integer) {
        if (integer) out_.append(QByteArray::number(static_cast<qint64>(*integer)));
        else Null();
    }
    // Inserted without escaping, so the argument must already be one complete JSON value, such as
    // a finished release object.
    void Raw(const QByteArray& json) { out_.append(json); }
    void Null() { out_.append("null"); }

    // Moves the buffer out, so the writer is spent after this call.
    QByteArray Finish() {
        out_.append('}');
        return std::move(out_);
    }

private:
    void String(QStringView text) {
        out_.append('"');
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u'"') out_.append("\\\"");
            else if (u == u'\\') out_.append("\\\\");
            else if (u >= 0x20 && u < 0x7F) out_.append(static_cast<char>(u));
            else out_.append(QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')).toLatin1());
        }
        out_.append('"');
    }

    QByteArray out_;
    bool first_ = true;
};

}  // namespace

QJsonValue ParseJsonText(QByteArrayView utf8) {
    // The mark must go before the wrapping; behind the bracket it would be an illegal character to
    // the parser.
    if (utf8.startsWith("\xEF\xBB\xBF")) utf8 = utf8.sliced(3);
    // Qt's parser wants an object or an array at the top; wrapping the text
    // in brackets lets it read any one value and still reject a second one.
    QByteArray wrapped;
    wrapped.reserve(utf8.size() + 2);
    wrapped.append('[').append(utf8).append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonError(QStringLiteral("The text is not valid JSON: %1.").arg(error.errorString()).toStdString());
    const QJsonArray values = document.array();
    // Wrapped, an empty text is the valid array [] and 1,2 is the valid array [1,2]. Neither is a
    // syntax error any more, so the count has to catch them.
    if (values.size() != 1)
        throw JsonError(values.isEmpty() ? "The JSON text is empty." : "The text holds more than one JSON value.");
    return values.first();
}

std::shared_ptr<LatestReleaseResponse> ReleaseFromJson(const QJsonValue& value) {
    // Callers treat the null pointer differently: CacheEntryFromJson stores it, while
    // DeserializeReleaseAsync turns it into an error.
    if (value.isNull()) return nullptr;
    const QJsonObject object = RequireObject(value, u"release");
    auto release = std::make_shared<LatestReleaseResponse>();
    for (auto it = object.begin(); it != object.end(); ++it) {
        for (const ReleaseMember& entry : releaseMembers)
            if (SameName(it.key(), entry.name)) ReadReleaseMember(*release, entry, it.value());
    }
    return release;
}

std::optional<ReleaseCacheEntry> CacheEntryFromJson(const QJsonValue& value) {
    if (value.isNull()) return std::nullopt;
    const QJsonObject object = RequireObject(value, u"release cache entry");
    ReleaseCacheEntry entry;
    for (auto it = object.begin(); it != object.end(); ++it) {
        for (const EntryTextMember& text : entryTextMembers)
            if (SameName(it.key(), text.name)) entry.*(text.member) = ReadText(it.value(), text.name);
        // Without this member the entry keeps the empty record from its initializer. A null member
        // replaces that with a null pointer, which GetLatestAsync treats as no cached release.
        if (SameName(it.key(), entryReleaseName)) entry.Release = ReleaseFromJson(it.value());
    }
    return entry;
}

// Fields without a value are written as null, not left out, so that reading them back gives none
// instead of the record's starting value.
QByteArray ToJson(const LatestReleaseResponse& release) {
    ObjectWriter writer;
    for (const ReleaseMember& entry : releaseMembers) {
        writer.Name(entry.name);
        std::visit(
            [&](auto member) {
                using Member = decltype(member);
                if constexpr (std::is_same_v<Member, TextMember>)
                    writer.Text(release.*member);
                else if constexpr (std::is_same_v<Member, DateMember>)
                    writer.Date(release.*member);
                else
                    writer.Integer(release.*member);
            },
            entry.member);
    }
    return writer.Finish();
}

QByteArray ToJson(const ReleaseCacheEntry& entry) {
    ObjectWriter writer;
    for (const EntryTextMember& text : entryTextMembers) {
        writer.Name(text.name);
        writer.Text(entry.*(text.member));
    }
    writer.Name(entryReleaseName);
    // The release is finished as an object of its own before it is inserted; a null pointer is
    // written as null, which CacheEntryFromJson reads back as a null pointer.
    if (entry.Release) writer.Raw(ToJson(*entry.Release));
    else writer.Null();
    return writer.Finish();
}

}  // namespace quorvel::update
