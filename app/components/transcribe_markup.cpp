// The workspace's markup: the whole page, drawn from the state at every render.
#include "app/components/transcribe.h"

#include "app/components/icons.h"
#include "app/components/playback_time.h"
#include "app/components/spinner_markup.h"
#include "app/components/transcribe_texts.h"
#include "app/components/transcript_pieces.h"
#include "platform/ui/binding.h"
#include "platform/ui/html_builder.h"
#include "platform/ui/ui_event.h"

#include <algorithm>

namespace quorvel::components::pages {
namespace {

using platform::HtmlBuilder;
using platform::TrustedMarkup;

constexpr auto FileAccept = "audio/*,video/*,.mp3,.wav,.m4a,.aac,.flac,.ogg,.opus,.wma,.aiff,.mp4,.mov,.mkv,.webm";
constexpr auto SpinnerChildStyle = "--spinner-index: ";
constexpr auto PercentSign = "%";

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Where the focus goes when the control that has it goes away: the first
// element that one of these selectors finds (the web assets move it).
constexpr auto FocusNextAttribute = "data-focus-next";

QString FileInputSelector() { return QStringLiteral("#") + QString::fromUtf8(texts::FileInputElementId); }

QString WidthStyle(int percent) { return QStringLiteral("width: %1%").arg(percent); }

// The segment editor's rows come in blocks, and the style sheet skips the
// blocks out of sight. The browser looks at every skipped element again at
// each frame: a few dozen blocks cost less there than thousands of rows.
constexpr int SegmentRowsPerBlock = 50;

// The block's row count, for the style sheet's estimate of its height.
QString BlockStyle(int rows) { return QStringLiteral("--rows: %1").arg(rows); }

// The shown transcript comes in pieces, and the style sheet skips the pieces
// out of sight; a piece is a few screens of text.
constexpr qsizetype TranscriptPieceLength = 4000;

QString PieceStyle(int lines) { return QStringLiteral("--lines: %1").arg(lines); }

// A progress bar's accessible values, 0 to 100.
HtmlBuilder& ProgressValues(HtmlBuilder& html, int percent) {
    return html.Attr("role", "progressbar")
        .Attr("aria-valuenow", QString::number(percent))
        .Attr("aria-valuemin", "0")
        .Attr("aria-valuemax", "100");
}

// What the busy overlay covers is out of reach, for the keyboard and for
// assistive technology, while it shows.
void HiddenUnderOverlay(HtmlBuilder& html, bool covered) {
    html.BoolAttr("inert", covered);
    if (covered) html.Attr("aria-hidden", "true");
}

}  // namespace

void Transcribe::Render(HtmlBuilder& html) {
    // Behind the open dialog the page is inert: no focus, no clicks, hidden from screen readers.
    html.Open("div").Attr("class", segmentEditorOpen_ ? "workspace editor-open" : "workspace").Attr("data-page", "workspace")
        .BoolAttr("inert", showUnsavedDialog_);
    // While the save menu is open, a click anywhere else closes it.
    if (saveFormatsOpen_) html.OnClick([this] { CloseSaveFormats(); });
    html.Open("section").Attr("class", "workspace-page").Attr("aria-labelledby", "workspace-title");
    html.Markup(TrustedMarkup("<h1 id=\"workspace-title\" tabindex=\"-1\">Transcription</h1>"));
    html.Open("div").Attr("class", "workspace-layout");
    RenderInputPanel(html);
    RenderTranscriptPanel(html);
    html.Close();
    html.Open("footer").Attr("class", "workspace-footer");
    html.Markup(TrustedMarkup("<span class=\"footer-note\">Recognition runs on this computer.</span>"));
    html.Open("span").Attr("class", "workspace-version").Text("Version ").Text(DisplayVersion()).Close();
    html.Close();
    html.Close();
    html.Close();
    if (showUnsavedDialog_) RenderUnsavedDialog(html);
}

void Transcribe::RenderInputPanel(HtmlBuilder& html) {
    const bool busy = IsBusy();
    html.Open("section").Attr("class", "input-panel").Attr("aria-labelledby", "input-title");
    html.Markup(TrustedMarkup("<h2 id=\"input-title\">Audio</h2>"));
    html.Open("div").Attr("class", "input-stack");

    // The zone also names its input, for a page reloaded after its renderer
    // was replaced: the wiring is done once per page object.
    html.Open("div").Attr("id", texts::DropZoneElementId).Attr("class", busy ? "drop-zone disabled" : "drop-zone")
        .Attr("data-file-input", texts::FileInputElementId);
    html.Open("input").Attr("type", "file").Attr("id", texts::FileInputElementId).Attr("accept", FileAccept)
        .Attr("class", "file-input").Attr("aria-label", "Choose an audio or video file")
        .OnChange([this](const platform::UiEvent& event) { return OnInputFileChange(event); })
        .Close();
    // The input is invisible over the zone: the ring after it shows its focus.
    html.Markup(TrustedMarkup("<span class=\"drop-focus-ring\" aria-hidden=\"true\"></span>"));
    html.Open("span").Attr("class", "drop-icon").Attr("aria-hidden", "true").Markup(icons::Drop).Close();
    html.Markup(TrustedMarkup(
        "<span class=\"drop-title\">Drop an audio or video file here</span>"
        "<span class=\"drop-hint\">or click to choose one (up to 1 GB)</span>"));
    html.Close();

    html.Markup(TrustedMarkup("<div class=\"input-separator\" aria-hidden=\"true\"><span>or</span></div>"));

    html.Open("button").Attr("type", "button")
        .Attr("class", isRecording_ ? "record-button recording wide-button" : "record-button idle wide-button")
        .BoolAttr("disabled", busy)
        .OnClick([this] { return ToggleRecording(); });
    html.Markup(TrustedMarkup("<span class=\"record-dot\" aria-hidden=\"true\"></span>"));
    html.Open("span").Attr("class", "record-caption").Text(recordButtonLabel_).Close();
    html.Close();

    html.Open("div").Attr("class", "format-options").Attr("role", "group").Attr("aria-label", "Transcript format");
    html.Open("label").Attr("class", "format-option");
    html.Open("input").Attr("type", "checkbox").Attr("class", "paragraphs-option").BoolAttr("disabled", busy);
    platform::BindChecked(html, useParagraphs_, [this] { MarkTranscriptUnsaved(); });
    html.Close();
    html.Markup(TrustedMarkup("<span>Paragraphs</span>"));
    html.Close();
    html.Open("label").Attr("class", "format-option");
    html.Open("input").Attr("type", "checkbox").Attr("class", "timestamps-option").BoolAttr("disabled", busy);
    platform::BindChecked(html, useTimestamps_, [this] { MarkTranscriptUnsaved(); });
    html.Close();
    html.Markup(TrustedMarkup("<span>Time ranges</span>"));
    html.Close();
    html.Close();

    html.Open("label").Attr("class", "prompt-field");
    html.Markup(TrustedMarkup("<span class=\"prompt-caption\">Prompt (names, terms, spelling hints)</span>"));
    html.Open("input").Attr("type", "text").Attr("class", "prompt-input").Attr("autocomplete", "off")
        .Attr("spellcheck", "false").BoolAttr("disabled", busy);
    platform::BindValue(html, promptText_, platform::BindOn::Input);
    html.Close();
    html.Close();

    const char* statusClass = isRecording_ ? "status-line recording" : busy ? "status-line busy" : "status-line";
    html.Open("div").Attr("class", statusClass).Attr("role", "status");
    html.Markup(TrustedMarkup("<span class=\"status-icon\" aria-hidden=\"true\"></span>"));
    if (IsBlank(statusMessage_))
        html.Open("span").Attr("class", "status-text placeholder").Text(texts::StatusPlaceholder).Close();
    else
        html.Open("span").Attr("class", "status-text").Text(statusMessage_).Close();
    if (busy) html.Markup(SpinnerMarkup);
    html.Close();

    if (isImporting_) {
        html.Open("div").Attr("class", "import-progress").Attr("aria-label", "Import progress");
        ProgressValues(html, importPercent_);
        html.Open("div").Attr("class", "import-progress-bar").Attr("style", WidthStyle(importPercent_)).Close();
        html.Close();
    }

    html.Close();
    html.Close();
}

void Transcribe::RenderTranscriptPanel(HtmlBuilder& html) {
    html.Open("section").Attr("class", "transcript-panel").Attr("aria-labelledby", "transcript-title");
    html.Open("div").Attr("class", "panel-header");
    html.Open("div").Attr("class", "panel-title");
    html.Markup(TrustedMarkup("<h2 id=\"transcript-title\">Transcript</h2>"));
    html.Open("div").Attr("class", "panel-subtitle");
    html.Markup(TrustedMarkup("<span class=\"subtitle-label\">Status: </span>"));
    html.Open("span").Attr("class", "transcript-status").Text(TranscriptStatusText()).Close();
    html.Close();
    html.Close();
    if (HasTranscription()) RenderToolbar(html);
    html.Close();

    // The notice stands in for the player when the audio did not load, and
    // follows it when one of its steps failed.
    if (HasTranscription() && audioReady_) RenderPlayer(html);
    if (HasTranscription() && playbackNotice_ && !IsBlank(*playbackNotice_)) {
        html.Open("div").Attr("class", "playback-notice").Attr("role", "status").Text(*playbackNotice_).Close();
    }
    RenderTranscriptBody(html);
    html.Close();
}

void Transcribe::RenderToolbar(HtmlBuilder& html) {
    const bool busy = IsBusy();
    html.Open("div").Attr("class", "transcript-toolbar");

    html.Open("button").Attr("type", "button").Attr("class", "toolbar-button editor-toggle").BoolAttr("disabled", busy)
        .OnClick([this] { ToggleTranscriptEditor(); });
    html.Open("span").Attr("class", "toolbar-icon").Attr("aria-hidden", "true").Markup(icons::Edit).Close();
    html.Open("span").Text(segmentEditorOpen_ ? texts::EditorOpenCaption : texts::EditorClosedCaption).Close();
    html.Close();

    html.Open("button").Attr("type", "button").Attr("class", "toolbar-button copy-button").BoolAttr("disabled", busy)
        .OnClick([this] { return CopyToClipboard(); });
    html.Open("span").Attr("class", "toolbar-icon").Attr("aria-hidden", "true").Markup(icons::Copy).Close();
    html.Open("span").Text(copyButtonLabel_).Close();
    html.Close();

    html.Open("div").Attr("class", "save-group");
    html.Open("button").Attr("type", "button").Attr("class", "toolbar-button save-button").BoolAttr("disabled", busy)
        .Attr("aria-haspopup", "menu").Attr("aria-expanded", saveFormatsOpen_ ? "true" : "false")
        .Attr("aria-controls", "save-menu")
        .OnClick([this] { ToggleSaveFormats(); });
    html.Open("span").Attr("class", "toolbar-icon").Attr("aria-hidden", "true").Markup(icons::Save).Close();
    html.Open("span").Text(saveButtonLabel_).Close();
    html.Close();
    if (saveFormatsOpen_) {
        // Escape closes it, and so does the focus leaving it (Tab moves on from
        // the button). An item that goes with a save hands the focus back to Save.
        html.Open("div").Attr("id", "save-menu").Attr("class", "save-menu").Attr("role", "menu").Attr("aria-label", "Save as")
            .Attr(FocusNextAttribute, ".save-button")
            .OnKeyDown([this](const platform::UiEvent& event) { HandleSaveFormatsKeyDown(event); })
            .OnFocusOut([this] { CloseSaveFormats(); });
        html.Open("button").Attr("type", "button").Attr("role", "menuitem").Attr("tabindex", "-1").Attr("data-format", "text")
            .OnClick([this] { return SaveTranscriptionAsync(TranscriptionExportFormat::Text); });
        html.Markup(TrustedMarkup("<span class=\"format-name\">Plain text</span><span class=\"format-ext\">.txt</span>"));
        html.Close();
        html.Open("button").Attr("type", "button").Attr("role", "menuitem").Attr("tabindex", "-1").Attr("data-format", "srt")
            .OnClick([this] { return SaveTranscriptionAsync(TranscriptionExportFormat::Srt); });
        html.Markup(TrustedMarkup("<span class=\"format-name\">SubRip subtitles</span><span class=\"format-ext\">.srt</span>"));
        html.Close();
        html.Open("button").Attr("type", "button").Attr("role", "menuitem").Attr("tabindex", "-1").Attr("data-format", "vtt")
            .OnClick([this] { return SaveTranscriptionAsync(TranscriptionExportFormat::Vtt); });
        html.Markup(TrustedMarkup("<span class=\"format-name\">WebVTT subtitles</span><span class=\"format-ext\">.vtt</span>"));
        html.Close();
        html.Close();
    }
    html.Close();

    // Cleared, the transcript is gone with its toolbar: next comes a new file.
    html.Open("button").Attr("type", "button").Attr("class", "clear-button").Attr("title", "Clear the workspace")
        .Attr(FocusNextAttribute, FileInputSelector())
        .BoolAttr("disabled", busy)
        .OnClick([this] { return ClearWorkspaceAsync(); });
    html.Open("span").Attr("aria-hidden", "true").Markup(icons::Clear).Close();
    html.Markup(TrustedMarkup("<span class=\"visually-hidden\">Clear</span>"));
    html.Close();

    html.Close();
}

void Transcribe::RenderPlayer(HtmlBuilder& html) {
    html.Open("div").Attr("class", "player").Attr("role", "group").Attr("aria-label", "Audio player");
    html.Open("button").Attr("type", "button").Attr("class", "play-button")
        .Attr("title", isPlaying_ ? "Pause" : "Play")
        .OnClick([this] { return ToggleAudioPlaybackAsync(); });
    html.Open("span").Attr("aria-hidden", "true").Markup(isPlaying_ ? icons::Pause : icons::Play).Close();
    html.Open("span").Attr("class", "play-caption").Text(isPlaying_ ? "Pause" : "Play").Close();
    html.Close();
    html.Open("span").Attr("class", "player-time").Text(FormatPlaybackTime(playbackPosition_)).Close();
    const QString position = FormatSliderSeconds(playbackPosition_);
    html.Open("input").Attr("type", "range").Attr("class", "player-slider").Attr("min", "0")
        .Attr("max", PlaybackDurationSeconds()).Attr("step", "any").Attr("aria-label", "Playback position")
        .Value(position)
        .OnInput([this](const platform::UiEvent& event) { return SeekAudioAsync(event); })
        .Close();
    html.Open("span").Attr("class", "player-time").Text(FormatPlaybackTime(playbackDuration_)).Close();
    html.Close();
}

void Transcribe::RenderTranscriptBody(HtmlBuilder& html) {
    html.Open("div").Attr("class", segmentEditorOpen_ ? "transcript-body editor-open" : "transcript-body");
    if (!HasTranscription()) {
        html.Open("div").Attr("class", "empty-state");
        HiddenUnderOverlay(html, isTranscribing_);
        html.Open("span").Attr("class", "empty-icon").Attr("aria-hidden", "true").Markup(icons::Note).Close();
        html.Markup(TrustedMarkup(
            "<p class=\"empty-title\">Nothing transcribed yet</p>"
            "<p class=\"empty-hint\">The transcript appears here once a file or a recording is transcribed.</p>"));
        html.Close();
    } else {
        const bool editing = segmentEditorOpen_ && document_;
        html.Open("div").Attr("class", "transcript-content");
        // The shown text is read by scrolling this box: it takes the focus,
        // so that the keyboard scrolls it and selects in it. The editor's
        // rows are the stops when it shows.
        if (!editing) html.Attr("tabindex", "0").Attr("role", "region").Attr("aria-label", "Transcript text");
        HiddenUnderOverlay(html, isTranscribing_);
        if (editing)
            RenderSegmentEditor(html);
        else
            RenderTranscriptText(html);
        html.Close();
    }
    if (isTranscribing_) RenderBusyOverlay(html);
    html.Close();
}

void Transcribe::RenderTranscriptText(HtmlBuilder& html) {
    // Pieces are not of the editor's blocks' kind: the rows of the editor,
    // when it opens, come as new blocks instead of one by one into pieces.
    html.Open("div").Attr("class", "transcript-text");
    for (const auto& piece : CutTranscriptText(TranscriptionText(), TranscriptPieceLength))
        html.Open("span").Attr("class", "transcript-piece").Attr("style", PieceStyle(piece.Lines)).Text(piece.Text).Close();
    html.Close();
}

void Transcribe::RenderSegmentEditor(HtmlBuilder& html) {
    html.Open("div").Attr("class", "segment-list").Attr("role", "list").Attr("aria-label", "Segments");
    const auto segments = document_->Segments();
    const int count = static_cast<int>(segments.size());
    for (int i = 0; i < count; ++i) {
        if (i % SegmentRowsPerBlock == 0) {
            if (i > 0) html.Close();
            html.Open("div").Attr("class", "segment-block")
                .Attr("style", BlockStyle(std::min(SegmentRowsPerBlock, count - i)));
        }
        const auto& segment = segments[i];
        const bool playing = IsSegmentPlaying(segment);
        // The text again, on the row, for the style sheet to size the text box to it.
        html.Open("div").Attr("id", segmentRowTexts_.Id(i)).Attr("class", "segment-row").Attr("role", "listitem")
            .Attr("data-text", segment.Text());
        html.Open("button").Attr("type", "button").Attr("class", playing ? "segment-time playing" : "segment-time")
            .Attr("title", "Play from here").BoolAttr("data-playing", playing)
            .OnClick([this, start = segment.Start()] { return PlayFromSegmentAsync(start); })
            .Text(segmentRowTexts_.Range(i, segment))
            .Close();
        html.Open("textarea").Attr("class", "segment-text").Attr("rows", "2")
            .Attr("aria-label", segmentRowTexts_.Label(i))
            .Value(segment.Text())
            .OnChange([this, i](const platform::UiEvent& event) { UpdateSegmentText(i, event.ValueOrEmpty()); })
            .Close();
        html.Close();
    }
    if (count > 0) html.Close();
    html.Close();
}

void Transcribe::RenderBusyOverlay(HtmlBuilder& html) {
    html.Open("div").Attr("class", "busy-overlay").Attr("role", "status").Attr("aria-live", "polite");
    // The start-up page's spinner (same element, class and look); its nine
    // children carry the index and draw nothing of their own.
    html.Open("span").Attr("class", "spinner").Attr("aria-hidden", "true");
    for (int k = 0; k < 9; ++k) html.Open("span").Attr("style", SpinnerChildStyle + QString::number(k)).Close();
    html.Close();
    html.Markup(TrustedMarkup("<h3 class=\"overlay-title\">Working on it</h3>"));
    html.Open("p").Attr("class", "overlay-status").Text(statusMessage_).Close();
    if (progress_) {
        const int percent = progress_->Percent();
        html.Open("div").Attr("class", "overlay-progress").Attr("aria-label", "Transcription progress");
        ProgressValues(html, percent);
        html.Open("div").Attr("class", "progress-track").Attr("aria-hidden", "true");
        html.Open("div").Attr("class", "progress-bar").Attr("style", WidthStyle(percent)).Close();
        html.Close();
        html.Close();
        html.Open("div").Attr("class", "progress-caption");
        html.Open("span").Attr("class", "progress-percent").Text(QString::number(percent)).Text(PercentSign).Close();
        html.Open("span").Attr("class", "progress-time")
            .Text(FormatProgressTime(progress_->Processed(), progress_->Total())).Close();
        html.Close();
    }
    if (HasActiveTranscription()) {
        // The overlay goes when the run ends: then the player, if any, or a new file.
        html.Open("button").Attr("type", "button").Attr("class", "cancel-button").BoolAttr("disabled", cancelRequested_)
            .Attr(FocusNextAttribute, QStringLiteral(".play-button, ") + FileInputSelector())
            .OnClick([this] { CancelTranscription(); })
            .Text(cancelRequested_ ? texts::CancellingCaption : texts::CancelCaption)
            .Close();
    }
    html.Close();
}

void Transcribe::RenderUnsavedDialog(HtmlBuilder& html) {
    html.Open("div").Attr("class", "dialog-backdrop").Attr("role", "presentation")
        .OnKeyDown([this](const platform::UiEvent& event) { HandleUnsavedDialogKeyDown(event); });
    html.Open("div").Attr("class", "dialog").Attr("role", "dialog").Attr("aria-modal", "true")
        .Attr("aria-labelledby", "unsaved-title").Attr("aria-describedby", "unsaved-message").Attr("tabindex", "-1");
    html.Open("div").Attr("class", "dialog-head");
    html.Open("span").Attr("class", "dialog-icon").Attr("aria-hidden", "true").Markup(icons::Warning).Close();
    html.Open("h2").Attr("id", "unsaved-title").Text(dialogCaptions_.Title).Close();
    html.Open("p").Attr("id", "unsaved-message").Attr("class", "dialog-message").Text(unsavedDialogMessage_).Close();
    html.Close();
    html.Open("div").Attr("class", "dialog-buttons");
    html.Open("button").Attr("type", "button").Attr("class", "dialog-keep").BoolAttr("data-autofocus", true)
        .OnClick([this] { ResolveUnsavedConfirmation(false); })
        .Text(dialogCaptions_.Keep)
        .Close();
    html.Open("button").Attr("type", "button").Attr("class", "dialog-discard primary")
        .OnClick([this] { ResolveUnsavedConfirmation(true); })
        .Text(dialogCaptions_.LetGo)
        .Close();
    html.Close();
    html.Close();
    html.Close();
}

}  // namespace quorvel::components::pages
