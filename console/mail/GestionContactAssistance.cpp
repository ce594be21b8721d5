/*
 * Sends a support request over HTTPS in two phases: every attachment goes up first in chunks, then
 * one JSON message names those the service stored. EnvoyerAttente drives both on the calling
 * thread, and each exchange passes through Echanger, which shares one HTTP client. An accepted
 * upload leaves its identifier in the attachment, and the mail's JSON lists only attachments that
 * have one, so the order cannot be reversed. Refused attachments are gathered in the outcome
 * without stopping the sending, while exceptions end it and become the outcome's error text.
 */
#include "console/mail/GestionContactAssistance.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "framework/core/Exceptions.h"
#include "framework/core/Flux.h"
#include "framework/core/Format.h"
#include "framework/core/I_Attente.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Progression.h"
#include "framework/database/net/FichierReseau.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/transport/ClientHttp.h"
#include "framework/transport/Type_UrlDecomposee.h"

KV_CLASSE_IMPL(TResultatContactAssistance)

namespace
{
// Ends with a slash because Echanger appends "Upload" or "Mail" directly to the address; a test
// address or one given to the constructor must end the same way.
const char* const CHEMIN_SERVICE = "/assistance/v1/";
// Limit passed to each read of a text from the service's JSON answers.
const std::int32_t LONGUEUR_MAX_LUE = 10000;
const std::size_t LONGUEUR_CLE = 116;

// A header value goes on one line: CR and LF (possible in Linux file names) become blanks.
std::string SurUneLigne(std::string ATexte)
{
  std::replace(ATexte.begin(), ATexte.end(), '\r', ' ');
  std::replace(ATexte.begin(), ATexte.end(), '\n', ' ');
  return ATexte;
}

// Accepts exactly 116 characters among 0-9 and upper-case A-F; a lower-case digit makes the key
// invalid. The length test also refuses an empty key, which all_of alone would accept.
bool CleValide(const std::string& ACle)
{
  return ACle.size() == LONGUEUR_CLE &&
         std::all_of(ACle.begin(), ACle.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

bool EstUrlHttps(const std::string& AUrl)
{
  return AUrl.size() > 8 && std::equal(AUrl.begin(), AUrl.begin() + 8, "https://",
                                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Order of precedence: the active test address, then the caller's address, then one built on the
// configured host. An empty result means that nothing is configured, which EnvoyerAttente turns
// into an error.
std::string UrlDesOptions(const std::string& AUrl)
{
  const auto& o = OptionsCommunProduits.CourrierAssistance;
  if (o.urltestactive) return o.urltest;
  if (!AUrl.empty()) return AUrl;
  return o.hote.empty() ? std::string() : "https://" + o.hote + CHEMIN_SERVICE;
}
}  // namespace

// --- TPieceJointeAssistance ---

TPieceJointeAssistance::~TPieceJointeAssistance() = default;

// Only records the path and its last component ("/tmp/a.log" gives "a.log"); the file is not
// opened before ObtenirFlux, so a missing file goes unnoticed here.
std::unique_ptr<TPieceJointeAssistance> TPieceJointeAssistance::CreerPieceJointeAvecChemin(const std::string& ACheminFichier)
{
  std::unique_ptr<TPieceJointeAssistance> p(new TPieceJointeAssistance);
  p->FCheminFichier = ACheminFichier;
  p->FNomFichier = std::filesystem::path(ACheminFichier).filename().string();
  return p;
}

std::unique_ptr<TPieceJointeAssistance> TPieceJointeAssistance::CreerPieceJointeAvecFlux(const std::string& ANom,
                                                                                          std::unique_ptr<TStream> AFlux)
{
  std::unique_ptr<TPieceJointeAssistance> p(new TPieceJointeAssistance);
  p->FNomFichier = ANom;
  p->FFluxFichier = std::move(AFlux);
  return p;
}

TStream& TPieceJointeAssistance::ObtenirFlux()
{
  if (!FFluxFichier)
  {
    // O_CLOEXEC keeps the descriptor from leaking into programs the process may start.
    const int fd = ::open(FCheminFichier.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFOpenError(Format(LoadResString(GestionContactAssistance_RS_OuvertureImpossible_S), {FCheminFichier}));
    FFluxFichier = std::make_unique<TFluxFichier>(fd, FCheminFichier);
  }
  // Rewinds on every call, so a stream already read is sent again from its first byte.
  FFluxFichier->SetPosition(0);
  return *FFluxFichier;
}

// A held stream gives its own size; otherwise the size is read from the disk without opening the
// file. An unreadable file counts as 0 instead of raising, and the error appears later, when
// ObtenirFlux tries to open it.
std::int64_t TPieceJointeAssistance::Taille()
{
  if (FFluxFichier) return FFluxFichier->GetSize();
  std::error_code e;
  const auto t = std::filesystem::file_size(FCheminFichier, e);
  return e ? 0 : static_cast<std::int64_t>(t);
}

void TPieceJointeAssistance::LibererFlux() { FFluxFichier.reset(); }

// The name given by the service replaces the local one, since the message must name the stored
// file. The mail's map keeps the attachment under its earlier name.
void TPieceJointeAssistance::AffecterIdentifiant(const std::string& ANomFichier, const std::string& AIdentifiant)
{
  FNomFichier = ANomFichier;
  FIdentifiant = AIdentifiant;
}

TJSONObjet TPieceJointeAssistance::VersJSON() const
{
  // The null value is what TMailAssistance::VersJSON tests to skip an attachment that was not
  // stored.
  if (FIdentifiant.empty()) return nullptr;
  TJSONObjet o = TJSONObjet::object();
  TJSONUtilitaire::SetString(&o, "Nom", FNomFichier);
  TJSONUtilitaire::SetString(&o, "Identifiant", FIdentifiant);
  return o;
}

// --- TMailAssistance ---

bool TMailAssistance::Ajouter(std::unique_ptr<TPieceJointeAssistance> APiece)
{
  const std::string nom = APiece->NomFichier();
  // The name alone is the key: "/a/x.log" and "/b/x.log" collide, and the second is refused. The
  // test comes before the size is added, so that a refused attachment does not inflate the total
  // used by the progress bar.
  if (FListePJ.count(nom) != 0) return false;
  FTailleTotale += static_cast<std::int32_t>(APiece->Taille());
  FListePJ.emplace(nom, std::move(APiece));
  return true;
}

bool TMailAssistance::AjouterFichier(const std::string& ACheminFichier)
{
  return Ajouter(TPieceJointeAssistance::CreerPieceJointeAvecChemin(ACheminFichier));
}

// Copies the whole stream into memory, from its start whatever its position, so the caller keeps
// AStream and may free it before the sending. AStream's position is changed.
bool TMailAssistance::AjouterFlux(const std::string& ANom, TStream& AStream)
{
  auto copie = std::make_unique<TMemoryStream>();
  AStream.SetPosition(0);
  copie->CopyFrom(AStream, AStream.GetSize());
  return Ajouter(TPieceJointeAssistance::CreerPieceJointeAvecFlux(ANom, std::move(copie)));
}

// The pointers are borrowed and live as long as the mail. The order is the map's, sorted by name,
// not the order of adding.
std::vector<TPieceJointeAssistance*> TMailAssistance::ParcourirPiecesJointes() const
{
  std::vector<TPieceJointeAssistance*> r;
  for (const auto& [nom, piece] : FListePJ) r.push_back(piece.get());
  return r;
}

// Call it after the uploads: before them no attachment has an identifier, and the list would be
// empty.
TJSONObjet TMailAssistance::VersJSON() const
{
  TJSONObjet o = TJSONObjet::object();
  TJSONUtilitaire::SetString(&o, "AdresseExpediteur", FExpediteur);
  TJSONUtilitaire::SetString(&o, "AdresseDestinataire", FDestinataire);
  TJSONUtilitaire::SetString(&o, "ClientId", FClientId);
  TJSONUtilitaire::SetString(&o, "NomProduit", FProduit);
  TJSONUtilitaire::SetString(&o, "Sujet", FSujet);
  TJSONUtilitaire::SetString(&o, "Corps", FDescription);
  TJSONObjet pieces = TJSONObjet::array();
  for (const auto& [nom, piece] : FListePJ)
    if (TJSONObjet p = piece->VersJSON(); !p.is_null()) pieces.push_back(std::move(p));
  // The member is left out altogether when no attachment was stored, rather than sent as an empty
  // array.
  if (!pieces.empty()) TJSONUtilitaire::AjouterTableau(&o, "PiecesJointes", &pieces);
  return o;
}

// --- TResultatContactAssistance ---

std::string TResultatContactAssistance::GetMessage()
{
  std::string m = FMessage;
  // After an error the message did not leave, so details about single attachments are not added.
  if (FErreur || FPiecesNonEnvoyees.empty()) return m;
  if (FPiecesNonEnvoyees.size() == 1)
    return m + "\r\n" + LoadResString(GestionContactAssistance_RS_PieceNonEnvoyee) + "\r\n" + FPiecesNonEnvoyees[0];
  m += "\r\n" + LoadResString(GestionContactAssistance_RS_PiecesNonEnvoyees);
  for (const std::string& l : FPiecesNonEnvoyees) m += "\r\n" + l;
  return m;
}

void TResultatContactAssistance::AjouterPieceNonEnvoyee(const std::string& ANomFichier, const std::string& ARaison)
{
  // Stores a finished display line: a tab, the name, " : " and the reason, such as "a.log : X" for
  // the reason X. GetMessage appends these lines as they are.
  FPiecesNonEnvoyees.push_back(Format(LoadResString(GestionContactAssistance_RS_LignePiece_SSS), {"\t", ANomFichier, ARaison}));
}

// --- TGestionContactAssistance ---

TGestionContactAssistance::TGestionContactAssistance(ISessionsClientsHttp* ASessionsHttp, IAttente* AAttente,
                                                     const std::string& AUrl)
    : FSessionsHttp(ASessionsHttp), FAttente(AAttente), FUrl(UrlDesOptions(AUrl))
{
}

// Defined here, where TClientHttp is complete: the header only declares it, and the unique_ptr
// that owns the client needs the full type to delete it.
TGestionContactAssistance::~TGestionContactAssistance() = default;

// Looks at the options only, so an address given to a constructor is not taken into account. The
// https scheme is not tested here but in EnvoyerAttente.
bool TGestionContactAssistance::ServiceDisponible()
{
  return !UrlDesOptions({}).empty() && CleValide(OptionsCommunProduits.CourrierAssistance.cleacces);
}

void TGestionContactAssistance::AffecterProgression(IProgression* AProgression) { FProgression = AProgression; }

// Starts with its own line break, so it can be appended to a header block that does not end with
// one. It is empty until the service has given a cookie.
std::string TGestionContactAssistance::EnteteCookie() const
{
  return FCookie.empty() ? std::string() : Format("\r\nCookie: %0:s", {FCookie});
}

// Returns the HTTP status without judging it; only transport failures that raise reach the caller
// as exceptions. The answer's bytes are copied into AReponse because the request is local to the
// call.
int TGestionContactAssistance::Echanger(const std::string& AMethode, const std::string& AChemin,
                                        const std::vector<std::uint8_t>& ACorps, const std::string& AEntetes,
                                        std::string& AReponse, std::string* ASetCookie)
{
  const TypeUrlDecomposee url = TypeUrlDecomposee::Create(FUrl + AChemin);
  // Created at the first exchange from that address's server and port, then reused; this holds
  // because FUrl is set only in the constructor.
  if (!FClientHttp)
    FClientHttp = std::make_unique<TClientHttp>(FSessionsHttp->SessionSelonConfig(), url.NomServeur, url.PortTcp);
  TRequeteHttp requete(FClientHttp.get(), FAttente, AMethode, url.ParamUrl + url.ExtraInfo, url.Https, false, "HTTP/1.1");
  requete.AffecterTimeOuts(0, 60000, 30000, 30000);
  requete.Executer(TBytes(ACorps.begin(), ACorps.end()), AEntetes, false);
  const TBytes& r = requete.Reponse();
  AReponse.assign(r.begin(), r.end());
  if (ASetCookie != nullptr) *ASetCookie = requete.ValeurEnTete(ENTETE_SET_COOKIE);
  return requete.CodeStatut();
}

// Sends the attachment in chunks of at most 262144 bytes. A file of 600000 bytes goes as bytes
// 0-262143, 262144-524287 and 524288-599999. Status 206 asks for the next chunk; any other status
// carries the final JSON answer, which either gives the identifier or reports the attachment as
// not sent.
void TGestionContactAssistance::EnvoyerPieceJointe(TPieceJointeAssistance& APiece)
{
  // Taken before Taille, so the size comes from the opened stream that will be read, not from a
  // separate look at the disk.
  TStream& flux = APiece.ObtenirFlux();
  const std::string nom = APiece.NomFichier();
  const std::int64_t taille = APiece.Taille();
  const std::string cle = OptionsCommunProduits.CourrierAssistance.cleacces;
  std::int64_t position = flux.Position();
  while (position < taille)
  {
    if (FProgression)
    {
      FProgression->SetTexteInfo(nom);
      // Bytes of the earlier attachments plus the offset in this one, so the bar runs once over
      // the whole request.
      FProgression->SetValeur(static_cast<std::int32_t>(FEnvoyes + position));
    }
    TBytes morceau;
    flux.LireOctets(morceau, std::min(TAILLE_MORCEAU, taille - position));
    const std::int64_t lus = static_cast<std::int64_t>(morceau.size());
    if (lus == 0) break;
    std::string entetes = "Content-Type: application/octet-stream\r\nApi-Key: " + cle +
                          "\r\nX-Upload-Content-Name: " + SurUneLigne(nom);
    // Content-Range is sent only when the file is split; a file that fits in one chunk goes
    // without it. The range's last byte is inclusive, hence the -1.
    if (lus != taille)
      entetes += "\r\n" + Format("Content-Range: bytes %0:d-%1:d/%2:d", {position, position + lus - 1, taille});
    entetes += EnteteCookie();
    std::string reponse, cookie;
    const int statut = Echanger("PUT", "Upload", std::vector<std::uint8_t>(morceau.begin(), morceau.end()), entetes,
                                reponse, &cookie);
    // The stream's position after the read is the offset of the next chunk.
    position = flux.Position();
    if (statut == 206)
    {
      // Only the cookie's name and value: its attributes are no part of a Cookie header.
      if (!cookie.empty()) FCookie = SurUneLigne(cookie.substr(0, cookie.find(';')));
      continue;
    }
    const std::unique_ptr<TJSONObjet> json = TJSONUtilitaire::Parse(reponse);
    // The -1 defaults keep a missing member from passing for the value 0, which means success.
    std::int32_t s = -1, upload = -1;
    if (json && TJSONUtilitaire::GetInteger(json.get(), "Statut", s) && s == 0 &&
        TJSONUtilitaire::GetInteger(json.get(), "UploadStatus", upload) && (upload == 0 || upload == 1))
    {
      // 0 means that the file was stored, 1 that it was refused because of an infection, whose
      // name becomes the reason shown.
      if (upload == 0)
      {
        std::string nomStocke, identifiant;
        TJSONUtilitaire::GetString(json.get(), "NomFichier", nomStocke, LONGUEUR_MAX_LUE);
        TJSONUtilitaire::GetString(json.get(), "IdentifiantFichier", identifiant, LONGUEUR_MAX_LUE);
        if (!nomStocke.empty() && !identifiant.empty()) APiece.AffecterIdentifiant(nomStocke, identifiant);
      }
      else
      {
        std::string infection;
        TJSONUtilitaire::GetString(json.get(), "NomInfection", infection, LONGUEUR_MAX_LUE);
        FResultat->AjouterPieceNonEnvoyee(nom, infection);
      }
    }
    else
      FResultat->AjouterPieceNonEnvoyee(nom, {});
    // A final answer ends the upload even when bytes remain: after an error on the first chunk,
    // the rest is not sent.
    break;
  }
  // The full size is added even for a refused attachment, so that the next one starts at its right
  // place on the progress bar.
  FEnvoyes += taille;
}

// Posts the JSON message with the same key and cookie as the uploads. A failure status in the
// answer is raised as an exception, which EnvoyerAttente turns into the outcome's error.
void TGestionContactAssistance::EnvoyerMessage(const TMailAssistance& AMail)
{
  const std::string corps = TJSONUtilitaire::ToStr(std::make_unique<TJSONObjet>(AMail.VersJSON()).get());
  const std::string entetes = "Content-Type: application/json; charset=utf-8\r\nApi-Key: " +
                              OptionsCommunProduits.CourrierAssistance.cleacces + EnteteCookie();
  std::string reponse;
  Echanger("POST", "Mail", std::vector<std::uint8_t>(corps.begin(), corps.end()), entetes, reponse, nullptr);
  const std::unique_ptr<TJSONObjet> json = TJSONUtilitaire::Parse(reponse);
  std::int32_t statut = 0;
  if (!json || !TJSONUtilitaire::GetInteger(json.get(), "Statut", statut)) return;
  std::string texte;
  switch (statut)
  {
    case 1:
      TJSONUtilitaire::GetString(json.get(), "Exception", texte, LONGUEUR_MAX_LUE);
      throw Exception(texte);
    case 2: throw Exception(GestionContactAssistance_RS_BaseAssistance);
    // These three statuses share one text, which quotes the address returned by the service.
    case 3:
    case 4:
    case 5:
      TJSONUtilitaire::GetString(json.get(), "Adresse", texte, LONGUEUR_MAX_LUE);
      throw Exception(LoadResString(GestionContactAssistance_RS_Adresse_S), {texte});
    default: return;
  }
}

TRef<IResultat> TGestionContactAssistance::EnvoyerAttente(TMailAssistance& AMail)
{
  // With nothing to upload, the progress display keeps the state the caller gave it, as there is
  // no maximum to measure against.
  if (FProgression && AMail.TailleTotale() > 0)
  {
    TKVPatienceOptions options = FProgression->GetOptions();
    // The endless mode is removed because the total number of bytes is known and a measured bar
    // can be shown.
    options.Exclure(KVPOInfinie);
    FProgression->SetOptions(options);
    FProgression->SetValeur(0);
    FProgression->SetValeurMax(AMail.TailleTotale());
    FProgression->SetTitre(LoadResString(GestionContactAssistance_RS_EnvoiEnCours));
  }
  // Each sending gets a new outcome, so one returned earlier and still held by a caller does not
  // change.
  FResultat = NouveauRef<TResultatContactAssistance>();
  FEnvoyes = 0;
  try
  {
    // Nothing leaves without the service's address and key, nor over plain HTTP.
    if (FUrl.empty() || !CleValide(OptionsCommunProduits.CourrierAssistance.cleacces))
      throw Exception(GestionContactAssistance_RS_NonConfigure);
    // Applies to the final address whatever its origin, the test address included.
    if (!EstUrlHttps(FUrl)) throw Exception(LoadResString(GestionContactAssistance_RS_AdresseRefusee_S), {FUrl});
    for (TPieceJointeAssistance* piece : AMail.ParcourirPiecesJointes())
    {
      EnvoyerPieceJointe(*piece);
      // Closes each file before the next is opened, so a request with many attachments does not
      // hold them all open.
      piece->LibererFlux();
    }
    EnvoyerMessage(AMail);
    // Also reached when some attachments were refused; GetMessage then adds their list to this
    // text.
    FResultat->DefinirMessage(LoadResString(GestionContactAssistance_RS_Succes));
  }
  catch (const std::exception& e)
  {
    // The outcome carries the reason; the caller shows it.
    FResultat->DefinirErreur(true);
    // The three parts are the general failure text, a line break and the exception's own message.
    FResultat->DefinirMessage(
        Format(LoadResString(GestionContactAssistance_RS_Echec_SSS), {LoadResString(GestionContactAssistance_RS_EchecEnvoi), "\r\n", e.what()}));
  }
  return TRef<IResultat>(FResultat.get());
}
