// The two requests the support actions send to the maker's customer site (the telephone
// call-back and the forum access): a small XML document posted in the background, whose
// XML answer is an address to open or an error to show. Built, sent and finished on the
// main thread; the exchange itself runs on the request thread. Only "https://" addresses
// are posted to and opened: another is shown as a site error and nothing is sent.
#pragma once

#include <string>

#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/application/Version.h"
#include "framework/core/ResourceStrings.h"
#include "framework/http/I_SessionsClientsHttp.h"

KV_RESOURCESTRING(AccesSiteClient_RS_Indisponible,
                  "Ce service est momentanément indisponible, veuillez réessayer ultérieurement.")
KV_RESOURCESTRING(AccesSiteClient_RS_ErreurServeur_SS,
                  "Une erreur inattendue s'est produite sur le serveur.\r\n\r\nMessage renvoyé par le serveur : %s (code = %s).")
KV_RESOURCESTRING(AccesSiteClient_RS_ErreurServeurCode_S, "Une erreur inattendue s'est produite sur le serveur (code = %s).")
KV_RESOURCESTRING(AccesSiteClient_RS_TitreRappel, "Demande de rappel téléphonique impossible")
KV_RESOURCESTRING(AccesSiteClient_RS_TitreForum, "Accéder au forum de discussion")
KV_RESOURCESTRING(AccesSiteClient_RS_AdresseNonSecurisee_S, "L'adresse « %s » n'est pas une adresse https : rien n'est envoyé.")
// The interface language as an IETF tag, for the site's pages.
KV_RESOURCESTRING(AccesSiteClient_RS_Langue, "fr-FR")

// Where the outcome goes.
class IExploitantReponseAccesSiteClient : public virtual IInterface
{
public:
  KV_INTERFACE("{0E3B6F52-8C1D-4A9E-B7F2-5D4C3A2B1E90}")
  virtual void OuvrirUrl(const std::string& AAdresse) = 0;
  virtual void SignalerErreur(const std::string& ATitre, const std::string& ATexte) = 0;

protected:
  ~IExploitantReponseAccesSiteClient() = default;
};

// On screen: the browser, a message box.
class TExploitationReponseAccesSiteClientGraphique : public TInterfacedObject,
                                                      public virtual IExploitantReponseAccesSiteClient
{
  KV_CLASSE(TExploitationReponseAccesSiteClientGraphique, TInterfacedObject)
  KV_INTERFACES(IExploitantReponseAccesSiteClient)
  // Only an "https://" address is opened: another is shown as a site error (ATitre).
  explicit TExploitationReponseAccesSiteClientGraphique(std::string ATitre = {}) : FTitre(std::move(ATitre)) {}
  void OuvrirUrl(const std::string& AAdresse) override;
  void SignalerErreur(const std::string& ATitre, const std::string& ATexte) override;

private:
  std::string FTitre;
};

// The request document, UTF-8, unindented.
class TSerialisateurXML
{
public:
  static std::string ConstruireRequete(const std::string& AIdClient, const std::string& ACodePays,
                                       const std::string& AProduit, const TypeVersion& AVersion, bool AAvecEstAdmin,
                                       bool AEstAdmin, const std::string& APageCible);
};

class TServiceAccesSiteClient_Base : public TServiceRequeteHttpThreadSecondaire
{
  KV_CLASSE(TServiceAccesSiteClient_Base, TServiceRequeteHttpThreadSecondaire)
  TServiceAccesSiteClient_Base(ISessionsClientsHttp* ASessions, IExploitantReponseAccesSiteClient* AExploitant);

  static std::string ConstruireRequete(const std::string& AIdClient, const std::string& ACodePays,
                                       const std::string& AProduit, const TypeVersion& AVersion, bool AAvecEstAdmin,
                                       bool AEstAdmin, const std::string& APageCible)
  {
    return TSerialisateurXML::ConstruireRequete(AIdClient, ACodePays, AProduit, AVersion, AAvecEstAdmin, AEstAdmin,
                                                APageCible);
  }
  // Starts the POST and registers for its completion. Only an "https://" address is
  // used: another is reported through the receiver and nothing is sent.
  void Envoyer(const std::string& ARequete, const std::string& AUrl);

protected:
  void TraiterReponse(const std::string& AReponse, const std::string& ATypeMime, Exception* AException) override;
  virtual std::string GetTitreEchec() = 0;

private:
  TRef<ISessionsClientsHttp> FSessions;
  TRef<IExploitantReponseAccesSiteClient> FExploitant;
};

// The maker's site hosts (scheme and host, no path); settings for tests.
const std::string& HoteSiteKovalin();
const std::string& HoteForum();
const std::string& HoteForumItalien();
void DefinirHotesSiteClient(std::string ASite, std::string AForum, std::string AForumItalien);

class TServiceDemandeRappelTelephonique : public TServiceAccesSiteClient_Base
{
  KV_CLASSE(TServiceDemandeRappelTelephonique, TServiceAccesSiteClient_Base)
  using TServiceAccesSiteClient_Base::TServiceAccesSiteClient_Base;
  void DemanderRappel(const std::string& AIdClient, const std::string& ACodePays, const std::string& AProduit,
                      const TypeVersion& AVersion);

protected:
  std::string GetTitreEchec() override { return LoadResString(AccesSiteClient_RS_TitreRappel); }
};

class TServiceDemandeAccesForum : public TServiceAccesSiteClient_Base
{
  KV_CLASSE(TServiceDemandeAccesForum, TServiceAccesSiteClient_Base)
  using TServiceAccesSiteClient_Base::TServiceAccesSiteClient_Base;
  void DemanderAccesForum(const std::string& AIdClient, const std::string& ACodePays, const std::string& AProduit,
                          const TypeVersion& AVersion, bool AEstAdmin);

protected:
  std::string GetTitreEchec() override { return LoadResString(AccesSiteClient_RS_TitreForum); }
};
