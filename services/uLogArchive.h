#pragma once
// The session log's archive: packing one log into its zip file, and the
// housekeeping of the log folder (retention, leftovers of killed runs).

#include <cstddef>
#include <string>

namespace lumaren {

// The names the program gives its logs and archives: the start time
// "yyyymmdd-hhmmss", a suffix "-N" (N from 2) when a log of that second
// exists already, then extension (".log", ".zip"). Nothing else in the log
// folder is the program's to archive, prune or remove.
bool IsOwnLogName(const std::string& name, const std::string& extension);
// stamp + ".log" for the first of a second, stamp + "-N.log" after it.
std::string OwnLogName(const std::string& stamp, int number, const std::string& extension);

// Packs the log file into a new zip archive, Deflate, under the log's bare
// file name, the user's alone (0600), then re-opens the archive and reads
// the entry back. True only when the archive holds exactly the log's bytes,
// so the plain log may go. An archive of that name that exists already is
// never written to: true when it holds the log already (an earlier attempt
// was cut off before the log was removed), false otherwise.
bool ArchiveLogFile(const std::string& logFileName, const std::string& archiveFileName);

// Removes the temporary files the zip writer leaves beside one of the
// program's archives when a run is killed while archiving
// ("<own archive name>.XXXXXX").
void RemoveArchiveTemporaries(const std::string& folder);

// Keeps the `keep` newest of the program's own archives (IsOwnLogName) and
// deletes the others; any other file is neither counted nor touched. Failed
// deletions are ignored.
void PruneArchives(const std::string& folder, std::size_t keep);

}  // namespace lumaren
