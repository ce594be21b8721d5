/*
 * Turns the answer a server gives at console login into bytes and back, reads the key for that
 * answer from the settings, and gives the login exceptions their messages. Writer and reader share
 * one layout, so a change to one must be made in the other. The key lookup returns an empty array
 * for whatever it cannot use, which stands for the default key.
 */
#include "framework/security/Type_AuthentificationAS.h"

#include <errno.h>
#include <syslog.h>

#include <pugixml.hpp>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Chaines.h"
#include "framework/core/OctetsLE.h"
#include "platform/core/JournalSysteme.h"

KV_CLASSE_IMPL_CREABLE(ESAEchecAuthentification, &KvCreerException<ESAEchecAuthentification>)
KV_DECLARER_META_INFO(ESAEchecAuthentification)
KV_CLASSE_IMPL_CREABLE(ESANonAutorise, &KvCreerException<ESANonAutorise>)
KV_DECLARER_META_INFO(ESANonAutorise)

ESAEchecAuthentification ESAEchecAuthentification::Creer(const std::string& AMessage)
{
  return ESAEchecAuthentification(AMessage.empty() ? LoadResString(ServiceASAuthentification_RS_ErreurAuthentification) : AMessage);
}

ESANonAutorise::ESANonAutorise() : EExceptionSerialisable(LoadResString(ServiceASAuthentification_RS_DroitsUtilisateurInsuffisants)) {}

TBytes ReponseAuthentificationEnBytes(const TypeReponseAuthentificationASUtilisateur& AReponse)
{
  TBytes r;
  r.reserve(5 + AReponse.SecretChiffrement.size());
  AjouterU32LE(r, AReponse.IdentUtilisateur);
  r.push_back(AReponse.NecessiteCreationSuperAdministrateur ? 1 : 0);
  for (std::uint8_t o : AReponse.SecretChiffrement) r.push_back(o);
  return r;
}

bool LireReponseAuthentificationEnBytes(std::span<const std::uint8_t> AOctets, TypeReponseAuthentificationASUtilisateur& AReponse)
{
  // Five bytes are the fixed part, so an empty secret is accepted. Ident 258 with the flag set and
  // the secret AA BB travels as 02 01 00 00 01 AA BB. Both tests come before the first write to
  // AReponse.
  if (AOctets.size() < 5 || AOctets[4] > 1) return false;
  AReponse.IdentUtilisateur = LireU32LE(AOctets.data());
  AReponse.NecessiteCreationSuperAdministrateur = AOctets[4] == 1;
  AReponse.SecretChiffrement.assign(AOctets.begin() + 5, AOctets.end());
  return true;
}

TBytes LireCleReponseAuthentification(IPersistanceParametresApplicatif* APersistance)
{
  if (!APersistance) return {};
  const IDOMElement racine = APersistance->GetNodeRoot();
  if (!racine) return {};
  const IDOMNode noeud = SelectionnerNoeud(racine, "AUTHENTIFICATIONCONSOLE");
  if (!noeud) return {};
  const std::string texte = TXMLUtils::ValeurTexte(noeud, "CLEREPONSE", "");
  if (texte.empty()) return {};
  TBytes cle(16);
  // The length is tested first, so the conversion only sees 32 digits for the 16 bytes of cle;
  // what a failed conversion left there is dropped.
  if (texte.size() != 32 || !EssayerHexaEnOctets(texte, cle.data(), cle.size()))
  {
    EcrireJournalSysteme(program_invocation_short_name, LOG_WARNING,
                         "Clé de réponse d'authentification des consoles invalide : la clé par défaut reste");
    return {};
  }
  return cle;
}
