#pragma once

// The copy of a file's old bytes that a write in place makes before it overwrites the first
// byte, so that a kill or a power cut part way leaves the old content whole somewhere. It
// stands beside the file when the folder may be written (kBackupSuffix after a hidden copy of
// the file's name), else in the user's state folder under the file's escaped full path, and
// it goes once the new bytes are on the disk. One that stays was left by a write that did not
// end: the file may be part new, part old, and the backup holds what it held before.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace tama {

inline constexpr char kBackupSuffix[] = ".tama-backup";

// The places the backup of the file at target may stand, first choice first: beside it
// (".NAME.tama-backup"), then in StateFolder() ("%2Fhome%2Fu%2FNAME.tama-backup" for
// /home/u/NAME; "%" becomes "%25"). The target is taken with its symbolic links followed, so
// that every name of a linked path leads to the same places.
struct BackupPlaces {
    std::filesystem::path beside;
    std::filesystem::path inStateFolder;  // empty when there is no state folder
};
BackupPlaces BackupPlacesOf(const std::filesystem::path& target);

// $XDG_STATE_HOME/tama-dictionary-tools, or ~/.local/state/tama-dictionary-tools when it is
// not set (or not an absolute path); empty when there is no home to be had.
std::filesystem::path StateFolder();

// The backup that a write in place of target left when it did not end, if one stands there:
// a regular file made by this user, root or the target's owner.
std::optional<std::filesystem::path> LeftoverBackupOf(const std::filesystem::path& target);

// Puts the bytes of backup back into target, in place (every hard link of it gets them), makes
// them durable and removes the backup. Returns 0, or the errno of the step that failed, the
// backup then kept.
int RestoreFromBackup(const std::filesystem::path& target, const std::filesystem::path& backup);

}  // namespace tama
