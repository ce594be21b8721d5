// The support request of the administration screens: the attachments the calling screen
// offers, optional information about a database, and Lancer, which shows the support
// mail form and sends the request when the user confirms. A database attached is zipped
// (libzip) in the request's private temporary folder. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "console/forms/I_GestionnaireListeTokenSAV.h"
#include "console/mail/CourrierAssistance.h"

class IExecuteurRequetesHttp;

KV_RESOURCESTRING(CourrierAssistanceUtile_RS_EnvoiEnCours, "Envoi de l'e-mail en cours")

KV_ENUM(TypeOptionBaseJointe, std::uint8_t, objSansBaseJointe, objBaseJointeAChoisir, objBaseJointeEnMemoire)

// What the screen that holds a database tells the support mail about it (no screen of this
// console holds one: its callers give none).
class IInfoBasePourEnvoiAssistance : public virtual IInterface
{
public:
  KV_INTERFACE("{A3D1F0B2-6C4E-4E8B-9F27-5D0C81B4E3A9}")
  virtual std::string NumeroClient() = 0;
  virtual std::string TypeDeVersion() = 0;
  virtual bool VersionHebergee() = 0;
  virtual std::string ExtensionBase() = 0;
  virtual std::string EmplacementBaseParDefaut() = 0;
  virtual std::string FiltreRecherche() = 0;
  virtual std::string NomBase() = 0;
  virtual bool BaseDisponible() = 0;
  virtual TypeVersion VersionBase() = 0;
  virtual std::string NomEtablissement() = 0;
  virtual std::string RneEtablissement() = 0;
};

// An attachment that gives the support staff a temporary access to the database in service
// (supplied by the screen that holds it): the form shows its access section instead of a
// check box and hands it what the user chose and typed.
class IPieceJointeInfosAccesBaseClient : public virtual IInterface
{
public:
  KV_INTERFACE("{6F1E0B2C-4D57-4A3E-9C8B-2E7D5A1F9036}")
  // The access lasts that many days (1 to 10).
  virtual void SetNombreJours(std::int32_t AJours) = 0;
  virtual void SetNomDemandeur(const std::string& ANom) = 0;
  virtual void SetDescription(const std::string& ADescription) = 0;
  // The support may also log in as another user than the sender, which needs the sender's
  // attestation that those users agreed.
  virtual bool AccesAutresPersonnesPossible() = 0;
  virtual void SetAccesAutresPersonnes(bool AValeur) = 0;
};

KV_RESOURCESTRING(CourrierAssistanceUtile_RS_CompressionImpossible_S, "Impossible de compresser la base %s")

class TCourrierAssistanceUtile : public TCourrierAssistance
{
public:
  // Strategy SME_Applicative: the process's strategy applies.
  TCourrierAssistanceUtile(IInformationApplication* AInformationApplication, ISessionsClientsHttp* ASessionsHttp,
                           IAttente* AAttente, IInfoBasePourEnvoiAssistance* AInfoBasePourAssistance,
                           const TypePiecesJointesCourrierAssistance& APiecesJointes);

  // Shows the form; True when the request was sent successfully.
  static bool Lancer(IInformationApplication* AInformationApplication, ISessionsClientsHttp* ASessionsHttp,
                     IAttente* AAttente, IInfoBasePourEnvoiAssistance* AInfoBasePourAssistance,
                     IGestionnaireListeTokenSAV* AGestionnaireListeToken,
                     const TypePiecesJointesCourrierAssistance& APiecesJointes, TypeOptionBaseJointe AOptionBaseJointe);
  // The earlier call: no database, the subject and text given typed in advance.
  static bool Lancer(IInformationApplication* AInformationApplication, IExecuteurRequetesHttp* ASessions,
                     IAttente* AAttente, const std::string& ASujet, const std::string& ATexte,
                     const TypePiecesJointesCourrierAssistance& APiecesJointes);

  std::string TexteVersionLogiciel() override;
  std::string TexteEntete() override;
  void Init() override;
  void ActualiserVersionBase() override;

  IInfoBasePourEnvoiAssistance* InfoBasePourAssistance() const { return FInfoBasePourAssistance.get(); }
  const std::string& FiltreRecherche() const { return FFiltreRecherche; }
  const std::string& ExtensionBase() const { return FExtensionBase; }
  const std::string& EmplacementBaseParDefaut() const { return FEmplacementBaseParDefaut; }
  // The database to attach zipped into the request's temporary folder, under its file name
  // made a valid one with ".zip"; raises EFCreateError when it cannot be made.
  void CompresserBase();

private:
  static bool LancerAvec(IInformationApplication* AInformationApplication, ISessionsClientsHttp* ASessionsHttp,
                         IAttente* AAttente, IInfoBasePourEnvoiAssistance* AInfoBasePourAssistance,
                         IGestionnaireListeTokenSAV* AGestionnaireListeToken,
                         const TypePiecesJointesCourrierAssistance& APiecesJointes,
                         TypeOptionBaseJointe AOptionBaseJointe, const std::string& ASujet, const std::string& ATexte);

  TRef<IInfoBasePourEnvoiAssistance> FInfoBasePourAssistance;
};
