/*
 * Turns connection and login events into dated text lines, each starting with a bracketed code
 * such as [00-02]. The constructor reads the switch from the settings, then subscribes one handler
 * per event type to the server and login sources; each handler runs inside SansEchec, builds its
 * descriptions and passes through Tracer to the journal. The journal opens its file at the first
 * line written and checks it again before each later one. Subscriptions hold this object's
 * address, so the destructor withdraws them, and both event sources must outlive the tracer.
 */
#include "framework/transport/TraceurEvenementsTcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <openssl/evp.h>
#include <pugixml.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "framework/application/DomXml.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/EchecsEcriture.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Guid.h"
#include "framework/core/Dates.h"
#include "framework/core/JournalException.h"
#include "framework/core/ReouvertureFichiers.h"
#include "framework/core/RotationFichiers.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/EvenementsClientServeurTcp.h"
#include "framework/transport/KVIPAddress.h"
#include "framework/transport/Type_ResultatReponseLogin.h"

KV_CLASSE_IMPL(TTraceurEvenementsTcp)

namespace
{
// Gives two upper-case hexadecimal digits per digest byte, so 32 characters for an MD5.
std::string Md5Hexa(const std::string& ATexte)
{
  unsigned char empreinte[EVP_MAX_MD_SIZE];
  unsigned int longueur = 0;
  // Fetched once: given EVP_md5() the digest looks the algorithm up in the providers at
  // every call, two channel descriptions per accepted connection.
  static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_Digest(ATexte.data(), ATexte.size(), empreinte, &longueur, md5 ? md5 : EVP_md5(), nullptr);
  static const char* hexa = "0123456789ABCDEF";
  std::string r;
  for (unsigned int i = 0; i < longueur; ++i)
  {
    // High half first, then low: byte 0xA7 gives index 10 then 7, hence "A7".
    r += hexa[empreinte[i] >> 4];
    r += hexa[empreinte[i] & 15];
  }
  return r;
}

// Used for both the identification and the authentication answers. A result that is neither
// RRL_LoginOk nor listed here, such as RRL_DroitsInsuffisants, leaves no line from those two
// handlers.
bool EchecIdentification(TypeResultatReponseLogin R)
{
  switch (R)
  {
    case RRL_LoginInconnu:
    case RRL_MotDePasseIncorrect:
    case RRL_GroupeInconnu:
    case RRL_DemandeIncompatibleAvecGroupe:
    case RRL_LimiteAtteinte:
    case RRL_ConnexionRefusee:
    case RRL_TokenAuthExpire:
    case RRL_UtilisateurDesactive: return true;
    default: return false;
  }
}

// Not the same list as EchecIdentification: it adds RRL_DroitsInsuffisants and
// RRL_GenreClientNonAutorise, and does not hold RRL_TokenAuthExpire. A new result code has to be
// considered for both lists.
bool EchecLogin(TypeResultatReponseLogin R)
{
  switch (R)
  {
    case RRL_LoginInconnu:
    case RRL_MotDePasseIncorrect:
    case RRL_DroitsInsuffisants:
    case RRL_GroupeInconnu:
    case RRL_DemandeIncompatibleAvecGroupe:
    case RRL_LimiteAtteinte:
    case RRL_ConnexionRefusee:
    case RRL_GenreClientNonAutorise:
    case RRL_UtilisateurDesactive: return true;
    default: return false;
  }
}

std::string Version(const TypeVersion& V)
{
  std::string r;
  // The separator goes before every number but the first: 4, 2, 0 gives "4.2.0".
  for (std::size_t i = 0; i < V.Numeros.size(); ++i) r.append(i ? "." : "").append(std::to_string(V.Numeros[i]));
  return r;
}
}  // namespace

// Leaves the file as it is: switched off, the journal keeps its descriptor, and once switched on
// again Ecrire checks that descriptor before using it.
void TJournalEvenementsTcp::SetActif(bool AActif) { FActif = AActif; }

void TJournalEvenementsTcp::Fermer()
{
  if (FFd >= 0) ::close(FFd);
  // The -1 makes a second call harmless and tells Ecrire to open the file again.
  FFd = -1;
}

void TJournalEvenementsTcp::Ecrire(const std::string& ALigne)
{
  // Callers may therefore trace without testing the switch; what they formatted is dropped here.
  if (!FActif) return;
  // Dated as the journal's kind fixes it: ISO 8601 with the milliseconds and the offset.
  std::string ligne = MaintenantLocalIso8601();
  // The 5 is the three characters of " : " plus the two of the line ending.
  ligne.reserve(ligne.size() + ALigne.size() + 5);
  ligne.append(" : ").append(ALigne).append("\r\n");
  // The open file is checked through its descriptor, with no walk of its path: deleted,
  // it is started again; about to pass the size limit, it is rotated first.
  if (FFd >= 0)
  {
    struct stat etat{};
    const std::uint64_t limite = RotationFichiers().TailleMax;
    // Any one of these closes the file: a reopening request since it was opened, a failed fstat,
    // no directory entry left, or a line that would not fit. With a limit of 1000 and 950 bytes
    // written, a 60-byte line closes it (1010) and a 40-byte one does not (990). A limit of 0
    // means none, and an empty file is kept even for a line longer than the limit.
    if (FGeneration != GenerationFichiers() || ::fstat(FFd, &etat) != 0 || etat.st_nlink == 0 ||
        (limite != 0 && etat.st_size > 0 && static_cast<std::uint64_t>(etat.st_size) + ligne.size() > limite))
      Fermer();
  }
  // Reached for the first line, after a close just above, and again on each line that follows a
  // failed opening.
  if (FFd < 0)
  {
    // A new file after a rotation starts with the header again, and so does a new one.
    if (TournerSiNecessaire(FChemin, ligne.size())) FEnteteEcrit = false;
    // Read before the opening, so that a reopening request arriving in between still shows as a
    // change at the next line.
    FGeneration = GenerationFichiers();
    FFd = ::open(FChemin.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (FFd < 0)
    {
      // A lost line is said, once per cause, where the operator looks.
      SignalerEchecEcriture(FChemin, MessageErreurSysteme(errno));
      return;
    }
    struct stat etat{};
    // Covers a file that was deleted or renamed away: the one just created is empty and needs its
    // header, although this journal has already written it once.
    if (::fstat(FFd, &etat) == 0 && etat.st_size == 0) FEnteteEcrit = false;
  }
  // The flag starts false, so each journal object puts its header before its first line even when
  // it appends to a file that already has content.
  if (!FEnteteEcrit)
  {
    // Put in the same buffer as the line, so that both go out in the same write.
    ligne.insert(0, FEntete + "\r\n");
    FEnteteEcrit = true;
  }
  // One write per line: O_APPEND keeps lines whole beside another writer.
  std::size_t fait = 0;
  // A short write resumes at the first byte not yet written; a signal interruption (EINTR) retries
  // from the same place.
  while (fait < ligne.size())
  {
    const ssize_t n = ::write(FFd, ligne.data() + fait, ligne.size() - fait);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
    {
      // A write that returns 0 sets no errno, so it is reported as a full disk rather than with a
      // stale code.
      SignalerEchecEcriture(FChemin, MessageErreurSysteme(n < 0 ? errno : ENOSPC));
      return;
    }
    fait += static_cast<std::size_t>(n);
  }
}

// Each part is left out when its value is empty, zero or null. The optional parts carry their own
// leading space, so a description without a channel name starts with a space.
std::string TTraceurEvenementsTcp::DescriptionCanal(const std::string& ANomCanal, bool AAfficherNom,
                                                    const TGUID& AIdInterlocuteur, std::uint32_t AAdresseIPv4Hote)
{
  std::string r;
  // The line for a new connection shows digest and name together; the other lines give the digest
  // alone and can be matched to it.
  if (!ANomCanal.empty())
    r = AAfficherNom ? Format("Canal:%s (%s)", {Md5Hexa(ANomCanal), ANomCanal}) : Format("Canal:%s", {Md5Hexa(ANomCanal)});
  // The address comes in host order and is converted to network order for the formatting; 0 stands
  // for no address.
  if (AAdresseIPv4Hote != 0) r += Format(" (@%s)", {TIPAddress::EnChaine(htonl(AAdresseIPv4Hote))});
  if (!AIdInterlocuteur.EstNul()) r += Format(" IntSrc:%s", {AIdInterlocuteur.ToString()});
  return r;
}

std::string TTraceurEvenementsTcp::DescriptionInterlocuteur(const TGUID& AIdInterlocuteur, const TGUID& AIdSession)
{
  // Without an interlocutor the session is not shown, even when it is known.
  if (AIdInterlocuteur.EstNul()) return "IntSrc:???";
  if (AIdSession.EstNul()) return Format("IntSrc:%s", {AIdInterlocuteur.ToString()});
  return Format("IntSrc:%s Sess:%s", {AIdInterlocuteur.ToString(), AIdSession.ToString()});
}

TTraceurEvenementsTcp::TTraceurEvenementsTcp(const IUtilisateursSessions* ASessions,
                                             TGestionnaireInvocateursMultiples& AEvenementsServeur,
                                             TGestionnaireInvocateursMultiples& AEvenementsLogin,
                                             const std::string& AStrVersion, const std::string& ACheminJournal,
                                             IDOMDocument* AParametres, std::function<void()> ASauverParametres)
    : TObjetInterfacable(true),
      FSessions(ASessions),
      FEvenementsServeur(AEvenementsServeur),
      FEvenementsLogin(AEvenementsLogin),
      FJournal(ACheminJournal, Format(" --- %s", {AStrVersion})),
      FParametres(AParametres),
      FSauverParametres(std::move(ASauverParametres))
{
  // Active unless the settings say otherwise: no settings, no element or an unreadable value all
  // leave the trace on.
  FJournal.SetActif(true);
  if (FParametres)
  {
    // pugixml gives an empty node for a missing element, and asking that node for a child is
    // allowed, so an empty document needs no test of its own.
    auto journaux = FParametres->Document().document_element().child("Journaux");
    if (journaux)
    {
      auto n = journaux.child("TracesConnexionsTCP");
      if (n)
      {
        try
        {
          FJournal.SetActif(ChaineXsdEnBooleen(n.text().get()));
        }
        catch (const Exception&)
        {
        }
      }
    }
  }

  auto abonner = [this](auto& AInvocateur, auto AGestionnaire) {
    const auto id = AInvocateur.Abonner(AGestionnaire);
    // Keeps a reference to the event source beside the subscription's identifier, for the
    // destructor to undo later.
    FDesabonnements.push_back([&AInvocateur, id] { AInvocateur.Desabonner(id); });
  };

  abonner(FEvenementsServeur.GetInvocateur<TEvenementChangementsClientsConnectes>(),
          [this](TypeGenreChangementTableCommunication C, std::int32_t ANb, const TypeTableauInfosConnexionsTcp& AInfos) {
            SansEchec([&] {
              // Tested before the loops because the descriptions, with their digests, are computed
              // as arguments, before Tracer could drop the line.
              if (!EstActif()) return;
              switch (C)
              {
                case GCTC_Initialisation: Tracer("[00-00]Initialisation de la liste des clients connectés", {}); break;
                case GCTC_Finalisation: Tracer("[00-01]Finalisation de la liste des clients connectés", {}); break;
                case GCTC_Creation:
                  for (const auto& i : AInfos)
                    Tracer("[00-02]Connexion établie %s (buffers : R=%d ; E=%d). Il y a maintenant %d connexions établies.",
                           {DescriptionCanal(i.FNomCanal, true, TGUID{}, i.FAdresseIP.AdresseHote()),
                            i.FTailleBufferReception, i.FTailleBufferEmission, ANb});
                  break;
                case GCTC_Suppression:
                {
                  // Numbers the closures of one notification. ANb is the same for all of them:
                  // three closures with 7 connections left give (1/3), (2/3) and (3/3), each
                  // followed by 7.
                  const auto total = static_cast<std::int64_t>(AInfos.size());
                  for (std::int64_t k = 0; k < total; ++k)
                  {
                    const auto& i = AInfos[static_cast<std::size_t>(k)];
                    Tracer("[00-03]Connexion fermée %s (%d/%d). Il y a maintenant %d connexions établies.",
                           {DescriptionCanal(i.FNomCanal, false, TGUID{}, i.FAdresseIP.AdresseHote()), k + 1, total, ANb});
                  }
                  break;
                }
              }
            });
          });
  abonner(FEvenementsServeur.GetInvocateur<TEvenementReceptionHostClientBrut>(),
          [this](const std::string& ANomCanal, const TEnvoiHostClient& H, bool AAutorise) {
            SansEchec([&] {
              TracerSiActif("[05-00]Réception host client sur la connexion %s (poste : %s, id poste : %s, process id : %d, "
                            "produit : %s, application : %s, distrib. : %s, version : %s, str version : \"%s\", version "
                            "windows : \"%s\", taille buffers (R=%d, E=%d), autorise : %s, options : %s)",
                            {DescriptionCanal(ANomCanal, false, TGUID{}, 0), H.FHost, H.FIdPoste, H.FProcessId,
                             ProduitKovalinEnChaine(H.FGenreProduit), NomValeurEnum(H.FGenreApplication),
                             NomValeurEnum(H.FPaysDeDistribution), Version(H.FVersion), H.FStrVersion, H.FVersionWindows,
                             H.FTailleBufferReception, H.FTailleBufferEmission, AAutorise ? "Oui" : "Non",
                             OptionsLancementEnChaine(H.FOptions)});
            });
          });
  abonner(FEvenementsServeur.GetInvocateur<TEvenementErreurSocketTCPBasNiveau>(),
          [this](TErrorEvent E, std::int32_t ACode, const std::string& ANomCanal, const std::string& AAdresse) {
            SansEchec([&] {
              Tracer("[06-00]Erreur socket sur la connexion %s (adresse : %s, événement %s, Code Erreur %d)",
                     {DescriptionCanal(ANomCanal, false, TGUID{}, 0), AAdresse, NomValeurEnum(E), ACode});
            });
          });
  abonner(FEvenementsServeur.GetInvocateur<TEvenementDeconnexionApplicatifBasNiveau>(),
          [this](const std::string& ANomCanal, TypeModeDeconnexionApplicatif ACause, std::int64_t ADelaiMs) {
            SansEchec([&] {
              char secondes[32];
              // %g drops needless zeros: 1500 ms gives "1.5" and 2000 ms gives "2".
              std::snprintf(secondes, sizeof secondes, "%g", static_cast<double>(ADelaiMs) / 1000.0);
              Tracer("[06-01]Déconnexion applicatif sur la connexion %s (Cause : %s; Délai min avant reconnexion : %s "
                     "secondes)",
                     {DescriptionCanal(ANomCanal, false, TGUID{}, 0), NomModeDeconnexion(ACause), std::string(secondes)});
            });
          });
  abonner(FEvenementsLogin.GetInvocateur<TEvenementInitialisationLoginServeur>(),
          [this](const TGUID& AIdInterlocuteur, const std::string& ANomCanal) {
            SansEchec([&] {
              // The only line that shows the channel digest and the interlocutor together. The
              // later identification, authentication and login lines name only the interlocutor,
              // so this one links them to a connection.
              Tracer("[01-02]Initialisation login sur la connexion %s",
                     {DescriptionCanal(ANomCanal, false, AIdInterlocuteur, 0)});
            });
          });
  abonner(FEvenementsLogin.GetInvocateur<TEvenementReponseIdentificationServeur>(),
          [this](const std::string&, const TGUID& AIdInterlocuteur, bool, const std::string& AStrIdentite,
                 TypeResultatReponseLogin R) {
            SansEchec([&] {
              if (!EstActif()) return;
              if (R == RRL_LoginOk)
                Tracer("[01-00]Identification de l'utilisateur %s sur la connexion %s.",
                       {AStrIdentite, DescriptionInterlocuteur(AIdInterlocuteur, TGUID{})});
              else if (EchecIdentification(R))
                Tracer("[01-01]Échec d'identification sur la connexion %s. Cause = %s",
                       {DescriptionInterlocuteur(AIdInterlocuteur, TGUID{}), ResultatReponseLoginEnChaine(R)});
            });
          });
  abonner(FEvenementsLogin.GetInvocateur<TEvenementReponseAuthentificationServeur>(),
          [this](const std::string&, const TGUID& AIdInterlocuteur, bool, TypeResultatReponseLogin R) {
            SansEchec([&] {
              // Same filter as for identification: success, or a listed failure; anything else is
              // passed over.
              if (!EstActif()) return;
              if (R == RRL_LoginOk)
                Tracer("[02-00]Authentification de l'utilisateur sur la connexion %s.",
                       {DescriptionInterlocuteur(AIdInterlocuteur, TGUID{})});
              else if (EchecIdentification(R))
                Tracer("[02-01]Échec d'authentification sur la connexion %s. Cause = %s",
                       {DescriptionInterlocuteur(AIdInterlocuteur, TGUID{}), ResultatReponseLoginEnChaine(R)});
            });
          });
  abonner(FEvenementsLogin.GetInvocateur<TEvenementReponseLoginServeur>(),
          [this](const TGUID& AIdInterlocuteur, const TGUID& AIdSession, std::uint8_t AGenre, TypeStatutConnexion AStatut,
                 TypeResultatReponseLogin R) {
            SansEchec([&] {
              if (!EstActif()) return;
              if (R == RRL_LoginOk)
              {
                std::string nom;
                std::int32_t ident = 0;
                // The event carries no user name, so it is looked up by session; without a session
                // table or a known session, no line is written.
                if (!FSessions || !FSessions->UtilisateurDeSession(AIdSession, nom, ident)) return;
                Tracer("[03-00]Login de l'utilisateur %s (ident \"%d\", genre \"%d\") sur la connexion %s en mode %s.",
                       {nom, ident, AGenre, DescriptionInterlocuteur(AIdInterlocuteur, AIdSession),
                        LibelleStatutConnexion(AStatut)});
              }
              else if (EchecLogin(R))
                Tracer("[03-01]Échec de login sur la connexion %s. Cause = %s",
                       {DescriptionInterlocuteur(AIdInterlocuteur, TGUID{}), ResultatReponseLoginEnChaine(R)});
            });
          });
  abonner(FEvenementsLogin.GetInvocateur<TEvenementAnnulationLoginServeur>(),
          [this](const TGUID& AIdSession, const TGUID& AIdInterlocuteur) {
            SansEchec([&] {
              if (!EstActif()) return;
              // Unlike a login, a logout is written even when its user cannot be found, under this
              // placeholder.
              std::string nom = "???";
              std::int32_t ident = 0;
              // Put back after a failed lookup, whatever that lookup left in the name.
              if (FSessions && !FSessions->UtilisateurDeSession(AIdSession, nom, ident)) nom = "???";
              Tracer("[04-00]Delogin de l'utilisateur \"%s\" sur la connexion %s.",
                     {nom, DescriptionInterlocuteur(AIdInterlocuteur, AIdSession)});
            });
          });
}

TTraceurEvenementsTcp::~TTraceurEvenementsTcp()
{
  // Acts on the journal directly, not through Desactiver, which would save "false" over the
  // administrator's choice.
  FJournal.SetActif(false);
  // The handlers capture this object, so they must be withdrawn while its members still exist.
  for (auto& d : FDesabonnements) d();
}

void TTraceurEvenementsTcp::Activer()
{
  // Must come before the save, which reads the state back from the journal.
  FJournal.SetActif(true);
  SauverInterrupteur();
}

void TTraceurEvenementsTcp::Desactiver()
{
  FJournal.SetActif(false);
  SauverInterrupteur();
}

// Formats even when inactive. SansEchec surrounds the handlers only, so an exception raised while
// formatting reaches a direct caller.
void TTraceurEvenementsTcp::Tracer(std::string_view AFormat, TArgs AArguments)
{
  FJournal.Ecrire(Format(AFormat, AArguments));
}

void TTraceurEvenementsTcp::TracerSiActif(std::string_view AFormat, TArgs AArguments)
{
  // Spares the formatting, not the arguments, which the caller has already built.
  if (EstActif()) Tracer(AFormat, AArguments);
}

// Called from SansEchec's catch block; being noexcept, it would end the program if an exception
// escaped it.
void TTraceurEvenementsTcp::JournaliserEchecGestionnaire() noexcept
{
  JournaliserExceptionCourante("Trace des événements TCP");
}

void TTraceurEvenementsTcp::SauverInterrupteur()
{
  // Without settings the switch still works, but lasts only as long as this object.
  if (!FParametres) return;
  auto racine = FParametres->Document().document_element();
  // Missing levels are created on the path the constructor reads; an existing root is kept
  // whatever its name.
  if (!racine) racine = FParametres->Document().append_child("Root");
  auto journaux = racine.child("Journaux");
  if (!journaux) journaux = racine.append_child("Journaux");
  auto n = journaux.child("TracesConnexionsTCP");
  if (!n) n = journaux.append_child("TracesConnexionsTCP");
  n.text().set(FJournal.Actif() ? "true" : "false");
  // Without a save function the change stays in the document in memory.
  if (FSauverParametres) FSauverParametres();
}
