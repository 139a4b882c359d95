#pragma once
// The temporaries that exports write beside their targets. Their names are short (a target's name
// may take all of NAME_MAX) and carry the writing process's id, so a later run removes what a dead
// run left behind; the ones still open are removed when SIGTERM or SIGINT ends the process.
#include <string>

// A fresh name in folder: ".hillscape-tmp-PID-N".
std::string TemporaryFileName(const std::string& folder);

// Remembers a temporary for the signal handler until it is forgotten (renamed or removed).
void RememberTemporary(const std::string& path);
void ForgetTemporary(const std::string& path);

// Makes SIGTERM and SIGINT remove every remembered temporary before they end the process as they
// would have. For a process that has no handler of its own for them (the batch mode).
void RemoveTemporariesOnTermination();

// Removes the temporaries in folder whose process no longer runs; returns how many.
int RemoveDeadRunsTemporaries(const std::string& folder);
