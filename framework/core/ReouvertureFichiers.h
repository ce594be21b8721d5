// The journals and traces a program keeps open between two lines are opened again on
// request (the relay's SIGHUP, which logrotate's postrotate sends): a rotation that renamed
// one gets a new file under its name, not more lines in the old one. No list of files: each
// holder notes the generation it opened its file under and compares it with the current one
// before it writes, one atomic read a line.
// Thread safety: callable from any thread.
#pragma once

#include <cstdint>
#include <functional>

// Changes at each request; a holder whose file was opened under another reopens it.
std::uint64_t GenerationFichiers() noexcept;

// Asks every holder to reopen its file at its next line, and tells the owner (below).
void DemanderReouvertureFichiers();

// What the program says of a request (the relay: one line on its standard error);
// nullptr: nothing.
void DefinirRapportReouverture(std::function<void()> ARapport);
