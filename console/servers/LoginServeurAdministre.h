// The administrator's login to an administered server, as the console runs it: the
// silent road (the server says no password is needed: a base without administrator, or the
// special unlock of a hosted installation) and the challenge with login and password, where
// the password never travels and the server's answer gives the channel's new key. The unlock
// of the entity itself (TGestionServeurAdministreSignale::Deverrouiller) stands on these:
// at most three failed attempts, a temporary refusal or an unauthentic server not counted.
// Main thread only; the service calls do not wait: each step follows in the completion of
// the one before, and the dialogs run between them.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "framework/core/Guid.h"
#include "framework/core/ResourceStrings.h"
#include "framework/security/I_ServiceASAuthentification.h"
#include "framework/transport/Type_LoginChiffre.h"

class IChiffreur;
class IMemorisationJetonLogin;
class TEtatServeurAdministre;

KV_RESOURCESTRING(GestionServeurAdministre_RS_DemandeAuthentificationRejetee,
                  "Vous n'êtes temporairement plus autorisé à vous authentifier, veuillez réessayer plus tard.")
// How long the relay refuses a machine: three minutes after three failures, twice as long at
// each new block, thirty at most.
KV_RESOURCESTRING(GestionServeurAdministre_RS_DureeBlocage,
                  "Après trois échecs, le serveur refuse les tentatives de ce poste pendant 3 minutes, puis deux fois "
                  "plus longtemps à chaque nouveau blocage (30 minutes au plus).")
KV_RESOURCESTRING(GestionServeurAdministre_RS_ServeurCompromis,
                  "Ce serveur n'est pas authentique, veuillez contacter votre administrateur.")
KV_RESOURCESTRING(GestionServeurAdministre_RS_TitreNouvelUser, "Création d'un superadministrateur")
KV_RESOURCESTRING(GestionServeurAdministre_RS_Explication,
                  "La mise en service de la base nécessite la création d'au moins un superadministrateur qui aura tous "
                  "les droits sur la base et ses données.\r\nMerci de renseigner tous les champs ci-dessous afin de créer "
                  "le premier superadministrateur.")
KV_RESOURCESTRING(GestionServeurAdministre_RS_DeverrouillerIU, "Voulez-vous déverrouiller l'interface utilisateur ?")
KV_RESOURCESTRING(GestionServeurAdministre_RS_SpecialHebergement, "SPECIAL HEBERGEMENT !!!")

// What the login road works with.
struct TypeCanalLoginAS
{
  // The calls go through the server's state (about its entity), which drops what is left
  // when the entity goes.
  TEtatServeurAdministre* Etat = nullptr;
  // Puts the channel to the server under the key the server gave.
  std::function<void(const TBytes&)> ActiverChiffrement;
  // Takes the token; may be absent.
  TRef<IMemorisationJetonLogin> MemorisationJeton;
  // The silent road's answer key, 16 bytes; empty: the default one.
  TBytes CleReponse;
};

struct TypeResultatLoginAS
{
  std::uint32_t IdentUtilisateur = 0;
  bool NecessiteCreationSuperAdministrateur = false;
  TGUID Jeton;
};

// The answer of an authentication deciphered with ACipher; the channel then goes under
// the secret it carries. Raises "Ce serveur n'est pas authentique…" when it does not
// decipher or read.
TypeResultatLoginAS DecoderReponseAuthentificationAS(const TypeCanalLoginAS& ACanal, IChiffreur* AChiffreur, const TBytes& AReponse);

// The password challenge: ASuite gets the result, or the failure: ESAEchecAuthentification
// for a wrong login or password (or the server's refusal text), the temporary refusal text
// when the server refuses new attempts, the authenticity error when the server cannot prove
// the password, the channel's loss.
using TSuiteLoginAS = std::function<void(const TypeResultatLoginAS* AResultat, std::exception_ptr AErreur)>;
void LoguerAvecMotDePasseAS(const TypeCanalLoginAS& ACanal, const std::string& ALogin, const std::string& AMotDePasse,
                            TSuiteLoginAS ASuite);

// ASuite gets true when a password is needed; otherwise the silent login's result. A
// refusal of the server is shown; any error means a password is needed.
void AuthentificationNecessaireAS(const TypeCanalLoginAS& ACanal, bool ACasHeberge,
                                  std::function<void(bool ANecessaire, const TypeResultatLoginAS& AResultat)> ASuite);

// The console's own answer key, from its settings (the default when none).
TBytes CleReponseAuthentificationConsole();
