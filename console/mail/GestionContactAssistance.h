// Delivery of a support request through the maker's contact web service, without any
// SMTP server: each attachment is uploaded in chunks ("PUT …/Upload"), then the message
// that names the stored files is posted ("POST …/Mail"). Everything runs on the calling
// (GUI) thread, which waits in the wait service while an exchange runs.
//
// The service's host and its access key are common product options, empty by default:
// without them nothing is sent. Only "https://" addresses are used; the client talks
// only to the service's host. A file name's CR and LF become blanks in its header. The
// outcome lists the attachments not sent and the message's error; nothing raises.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/shell/interfaces/JSONUtilitaire.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/Resultat.h"

class IAttente;
class IProgression;
class ISessionsClientsHttp;
class TClientHttp;
class TStream;

KV_RESOURCESTRING(GestionContactAssistance_RS_EnvoiEnCours, "Envoi de votre demande en cours")
KV_RESOURCESTRING(GestionContactAssistance_RS_Succes, "Votre demande a été envoyée avec succès.")
KV_RESOURCESTRING(GestionContactAssistance_RS_Echec_SSS, "%0:s%1:s%2:s")
KV_RESOURCESTRING(GestionContactAssistance_RS_EchecEnvoi, "Votre demande n'a pas pu être envoyée.")
KV_RESOURCESTRING(GestionContactAssistance_RS_BaseAssistance,
                  "Impossible de se connecter à la base de données assistance")
KV_RESOURCESTRING(GestionContactAssistance_RS_Adresse_S, "Impossible d'envoyer le courrier à l'adresse %0:s")
KV_RESOURCESTRING(GestionContactAssistance_RS_PieceNonEnvoyee, "La pièce jointe suivante n'a pas été envoyée :")
KV_RESOURCESTRING(GestionContactAssistance_RS_PiecesNonEnvoyees, "Les pièces jointes suivantes n'ont pas été envoyées :")
KV_RESOURCESTRING(GestionContactAssistance_RS_LignePiece_SSS, "%0:s%1:s : %2:s")
KV_RESOURCESTRING(GestionContactAssistance_RS_OuvertureImpossible_S, "Impossible d'ouvrir le fichier %0:s")
KV_RESOURCESTRING(GestionContactAssistance_RS_NonConfigure,
                  "Le service de contact de l'assistance n'est pas configuré sur ce poste.")
KV_RESOURCESTRING(GestionContactAssistance_RS_AdresseRefusee_S,
                  "L'adresse %0:s du service de contact n'est pas sécurisée (https) : rien n'a été envoyé.")

// One attachment of a support request; owned by its mail.
class TPieceJointeAssistance
{
public:
  static std::unique_ptr<TPieceJointeAssistance> CreerPieceJointeAvecChemin(const std::string& ACheminFichier);
  // AFlux's ownership passes to the attachment.
  static std::unique_ptr<TPieceJointeAssistance> CreerPieceJointeAvecFlux(const std::string& ANom,
                                                                          std::unique_ptr<TStream> AFlux);
  ~TPieceJointeAssistance();

  // The held stream rewound, the file opened for reading when none is held.
  TStream& ObtenirFlux();
  std::int64_t Taille();
  // A file attachment reopens its file on the next ObtenirFlux.
  void LibererFlux();
  void AffecterIdentifiant(const std::string& ANomFichier, const std::string& AIdentifiant);
  // Nothing (a null value) without identifier, else {"Nom", "Identifiant"}.
  TJSONObjet VersJSON() const;

  const std::string& CheminFichier() const { return FCheminFichier; }
  const std::string& NomFichier() const { return FNomFichier; }
  const std::string& Identifiant() const { return FIdentifiant; }

private:
  TPieceJointeAssistance() = default;
  std::string FCheminFichier;
  std::string FNomFichier;
  std::unique_ptr<TStream> FFluxFichier;
  std::string FIdentifiant;
};

// A support request; the caller fills the six texts directly.
class TMailAssistance
{
public:
  std::string FExpediteur, FDestinataire, FClientId, FProduit, FSujet, FDescription;

  // False when an attachment of that name is already there (the new one is discarded
  // and not counted).
  bool AjouterFichier(const std::string& ACheminFichier);
  bool AjouterFlux(const std::string& ANom, TStream& AStream);
  std::vector<TPieceJointeAssistance*> ParcourirPiecesJointes() const;
  std::int32_t TailleTotale() const { return FTailleTotale; }
  // The message body, members in the service's order.
  TJSONObjet VersJSON() const;

private:
  bool Ajouter(std::unique_ptr<TPieceJointeAssistance> APiece);
  std::map<std::string, std::unique_ptr<TPieceJointeAssistance>> FListePJ;
  std::int32_t FTailleTotale = 0;
};

// The outcome of a sending: its error flag, its message and the attachments not sent.
class TResultatContactAssistance : public TResultat
{
  KV_CLASSE(TResultatContactAssistance, TResultat)
  using TResultat::TResultat;

  std::string GetMessage() override;
  bool EstErreur() override { return FErreur; }

  void DefinirErreur(bool AErreur) { FErreur = AErreur; }
  void DefinirMessage(std::string AMessage) { FMessage = std::move(AMessage); }
  void AjouterPieceNonEnvoyee(const std::string& ANomFichier, const std::string& ARaison);
  const std::vector<std::string>& PiecesNonEnvoyees() const { return FPiecesNonEnvoyees; }

private:
  bool FErreur = false;
  std::string FMessage;
  std::vector<std::string> FPiecesNonEnvoyees;
};

// The client of the contact service; its HTTP client and cookie serve every sending.
class TGestionContactAssistance
{
public:
  static constexpr std::int64_t TAILLE_MORCEAU = 262144;

  // AUrl empty: the maker's service on the host of the options (path "/assistance/v1/");
  // the test address of the options, when active, replaces either. Both borrowed.
  TGestionContactAssistance(ISessionsClientsHttp* ASessionsHttp, IAttente* AAttente, const std::string& AUrl = {});
  ~TGestionContactAssistance();

  // True when the options name the service's host (or a test address) and its key.
  static bool ServiceDisponible();

  void AffecterProgression(IProgression* AProgression);
  // Never raises for errors of the service or the network: they are in the outcome.
  TRef<IResultat> EnvoyerAttente(TMailAssistance& AMail);

  const std::string& Url() const { return FUrl; }

private:
  void EnvoyerPieceJointe(TPieceJointeAssistance& APiece);
  void EnvoyerMessage(const TMailAssistance& AMail);
  // Runs one exchange; the request's answer status and body.
  int Echanger(const std::string& AMethode, const std::string& AChemin, const std::vector<std::uint8_t>& ACorps,
               const std::string& AEntetes, std::string& AReponse, std::string* ASetCookie);
  std::string EnteteCookie() const;

  ISessionsClientsHttp* FSessionsHttp;
  IAttente* FAttente;
  std::string FUrl;
  std::string FCookie;
  std::unique_ptr<TClientHttp> FClientHttp;
  TRef<IProgression> FProgression;
  TRef<TResultatContactAssistance> FResultat;
  std::int64_t FEnvoyes = 0;
};
