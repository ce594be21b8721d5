// The relay's exit statuses, as systemd shows them and docs/operations.md lists them.
// The stop reasons' own (10, 11, 12) come from CodeSortieRaisonArret.
#pragma once

// A clean stop; also --help and --version.
inline constexpr int CODE_SORTIE_ARRET = 0;
// The start failed before the relay ran: an incomplete installation (language files),
// or a failure of its build that the journal and the standard error name.
inline constexpr int CODE_SORTIE_DEMARRAGE_IMPOSSIBLE = 1;
// The relay could not be put in service at its start.
inline constexpr int CODE_SORTIE_MISE_EN_SERVICE = 2;
// The command line: an unknown option, or a relay started outside the service (sysexits' USAGE).
inline constexpr int CODE_SORTIE_LIGNE_DE_COMMANDE = 64;
// A fault of the program itself reached its top (sysexits' SOFTWARE).
inline constexpr int CODE_SORTIE_ERREUR_INTERNE = 70;
// A settings file or value refused (sysexits' CONFIG).
inline constexpr int CODE_SORTIE_PARAMETRES = 78;
