// The support request of the administration screens: the attachments the calling screen
// offers, optional information about a database, and Lancer, which shows the support
// mail form and sends the request when the user confirms. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "console/forms/I_GestionnaireListeTokenSAV.h"
#include "console/mail/CourrierAssistance.h"

class IExecuteurRequetesHttp;

KV_RESOURCESTRING(CourrierAssistanceUtile_RS_EnvoiEnCours, "Envoi de l'e-mail en cours")

KV_ENUM(TypeOptionBaseJointe, std::uint8_t, objSansBaseJointe, objBaseJointeAChoisir, objBaseJointeEnMemoire)

// What a program that holds a database tells the support mail about it (no provider in
// this console).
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

private:
  static bool LancerAvec(IInformationApplication* AInformationApplication, ISessionsClientsHttp* ASessionsHttp,
                         IAttente* AAttente, IInfoBasePourEnvoiAssistance* AInfoBasePourAssistance,
                         IGestionnaireListeTokenSAV* AGestionnaireListeToken,
                         const TypePiecesJointesCourrierAssistance& APiecesJointes,
                         TypeOptionBaseJointe AOptionBaseJointe, const std::string& ASujet, const std::string& ATexte);

  TRef<IInfoBasePourEnvoiAssistance> FInfoBasePourAssistance;
};
