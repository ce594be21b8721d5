// `ponteral --verifier`: the settings a start of this relay (its -Serveur) reads, read and
// checked as the start checks them, nothing written, made or moved, so that an operator
// checks an edit before `systemctl restart` takes a serving relay down on it. Each file
// read is named on the standard output, what is wrong with one on the standard error, then
// "OK" when a start would accept them all.
#pragma once

// 0 (a start accepts them) or 78 (the status a start refused on them would end with).
int VerifierParametresPonteral();
