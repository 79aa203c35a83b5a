#pragma once
// Every fixed text of the workspace page in one place: captions, statuses,
// the web contract with web/app.js, and the names of the files it makes.

namespace quorvel::components::pages::texts {

// The web contract: element ids and the script functions of web/app.js.
inline constexpr auto DropZoneElementId = "workspace-drop-zone";
inline constexpr auto FileInputElementId = "workspace-file-input";
inline constexpr auto SegmentRowIdPrefix = "segment-row-";
// The accessible label of a segment row's text box: this and the row's number.
inline constexpr auto SegmentTextLabelPrefix = "Segment ";
inline constexpr auto WireDropZoneFunction = "Quorvel.wireDropZone";
inline constexpr auto ScrollSegmentIntoViewFunction = "Quorvel.scrollSegmentIntoView";
inline constexpr auto ResetFileInputFunction = "Quorvel.resetFileInput";

// Files the page makes in the platform cache directory.
inline constexpr auto ImportCopyPrefix = "imported-";             // 9 characters
inline constexpr auto ConvertedFilePrefix = "converted-16k-";     // 14, with ".wav" 18

// Captions.
inline constexpr auto RecordButtonIdleLabel = "Record";
inline constexpr auto RecordButtonStopLabel = "Stop recording";
inline constexpr auto CopyButtonIdleLabel = "Copy";
inline constexpr auto CopyButtonCopiedLabel = "Copied";
inline constexpr auto SaveButtonIdleLabel = "Save";
inline constexpr auto SaveButtonSavingLabel = "Saving…";
inline constexpr auto SaveButtonSavedLabel = "Saved";
inline constexpr auto EditorOpenCaption = "Show text";
inline constexpr auto EditorClosedCaption = "Edit segments";
inline constexpr auto CancelCaption = "Cancel";
inline constexpr auto CancellingCaption = "Cancelling…";

// Statuses.
inline constexpr auto StatusPlaceholder = "Pick or drop an audio file, or record the microphone.";
inline constexpr auto ImportingStatus = "Importing the file…";
inline constexpr auto ConvertingStatus = "Converting to 16 kHz audio…";
inline constexpr auto TranscribingStatus = "Transcribing…";
inline constexpr auto TranscriptionDoneStatus = "Transcription finished.";
inline constexpr auto TranscriptionCancelledStatus = "Transcription cancelled.";
inline constexpr auto TranscriptionErrorPrefix = "Transcription failed: ";
inline constexpr auto CancellingStatus = "Cancelling the transcription…";
inline constexpr auto RecordingStartingStatus = "Starting the microphone…";
inline constexpr auto RecordingStatus = "Recording… Press Stop recording when you are done.";
inline constexpr auto RecordingStartFailedPrefix = "Recording could not start: ";
inline constexpr auto RecordingTranscribingStatus = "Transcribing the recording…";
inline constexpr auto SaveRefusedStatus = "There is no transcript to save right now.";
inline constexpr auto SavingStatus = "Saving the transcript…";
inline constexpr auto SaveCancelledStatus = "Saving was cancelled.";
inline constexpr auto SavedToText = " saved to ";
inline constexpr auto SaveFailedPrefix = "Saving failed: ";
inline constexpr auto SaveFailedFallback = "the file could not be written.";
inline constexpr auto SaveErrorPrefix = "The transcript could not be saved: ";
inline constexpr auto PlaybackNoticePrefix = "The audio cannot be played: ";
inline constexpr auto PauseFailedNoticePrefix = "The audio cannot be paused: ";
inline constexpr auto SeekFailedNoticePrefix = "The play position cannot be moved: ";
inline constexpr auto SegmentPlayFailedNoticePrefix = "The segment cannot be played: ";
inline constexpr auto PlaybackStoppedNoticePrefix = "Playback stopped: ";
// Before the recording's statuses when it ended by itself.
inline constexpr auto RecordingStoppedPrefix = "The recording stopped: ";

// The transcript header.
inline constexpr auto NoTranscriptText = "No transcript yet";
inline constexpr auto UnsavedTranscriptText = "Unsaved changes";
inline constexpr auto SavedTranscriptText = "Saved";

// The unsaved-changes question: first part, the action, second part.
inline constexpr auto UnsavedDialogInitialMessage = "The transcript has unsaved changes.";
inline constexpr auto UnsavedQuestionStart = "The transcript has unsaved changes. ";
inline constexpr auto UnsavedQuestionEnd = " and discard it?";
inline constexpr auto ImportAction = "Import the new file";
inline constexpr auto RecordAction = "Start a new recording";
inline constexpr auto ClearAction = "Clear the workspace";
// Leaving the workspace: quitting, or the menu's About and update check.
inline constexpr auto QuitAction = "Quit";
inline constexpr auto AboutAction = "Open About";
inline constexpr auto UpdatesAction = "Check for updates";
inline constexpr auto DismissKey = "Escape";
// Leaving while a recording or a transcription is under way: the start names
// it, then comes the leave's action with its first letter in lower case,
// then the end.
inline constexpr auto RecordingUnderWayQuestionStart = "A recording is under way. Discard it and ";
inline constexpr auto TranscriptionUnderWayQuestionStart = "A transcription is under way. Cancel it and ";
inline constexpr auto UnderWayQuestionEnd = "?";
// The dialog's title and its two buttons, by what it asks about.
struct DialogCaptions {
    const char* Title;
    const char* Keep;
    const char* LetGo;
};
inline constexpr DialogCaptions TranscriptDialog{"Unsaved changes", "Keep the transcript", "Discard it"};
inline constexpr DialogCaptions RecordingDialog{"Recording under way", "Keep recording", "Discard the recording"};
inline constexpr DialogCaptions TranscriptionDialog{"Transcription under way", "Keep transcribing", "Cancel it"};

// The overlay's progress time: short below an hour, long from an hour on.
inline constexpr auto ProgressTimeSeparator = " / ";

// The suggested name of a saved transcript: prefix (14 characters), the
// local date and time in this pattern, the format's extension.
inline constexpr auto SaveFileNamePrefix = "transcription-";
inline constexpr auto SaveFileDatePattern = "yyyy-MM-dd-HHmmss";

}  // namespace quorvel::components::pages::texts
