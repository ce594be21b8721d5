// The support actions every screen of the console offers: the maker's help pages, the
// forum, the telephone call-back, the update download, the support mail and the social
// link. Their pictures belong to the image cache; an action never frees its own.
// Main thread only.
#pragma once

#include <string>

#include "console/shell/interfaces/ActionsAssistance.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/I_Attente.h"
#include "framework/database/net/ModeExclusif.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/security/I_SessionUtilisateur.h"

// What every common action receives and copies: the services it may need; a provider
// leaves empty what it cannot fill.
struct TypeDonneesActionAssistanceCP
{
  bool EnModeClient = false;
  TRef<IAttente> Attente;
  TRef<IConsultationEtatModeExclusif> ConsultationEtatModeExclusif;
  TRef<IInformationApplication> InformationApplication;
  TRef<ISessionsClientsHttp> SessionsHttp;
  TRef<IGestionTraitementDiffere> GestionTraitementDiffere;
  TRef<IAccesseurLectureSessionCourante> AccesseurSessionUtilisateur;
};

KV_RESOURCESTRING(ActionsAssistanceCP_RS_ForumDiscussion, "Forum de discussion")
KV_RESOURCESTRING(ActionsAssistanceCP_RS_BaseConnaissances, "Base de connaissances")
KV_RESOURCESTRING(ActionsAssistanceCP_RS_Faq, "FAQ")
KV_RESOURCESTRING(ActionsAssistanceCP_RS_Tutoriels, "Tutoriels vidéos")
KV_RESOURCESTRING(ActionsAssistanceCP_RS_Documentation, "Documentation")
KV_RESOURCESTRING(ActionsAssistanceCP_RS_RGPD, "RGPD")
KV_RESOURCESTRING(ActionsAssistanceCP_RS_ContacterParMail, "Contacter l'assistance par Email")
KV_RESOURCESTRING(ActionsAssistanceCP_RS_ContacterParTelephone, "Être contacté par téléphone")
KV_RESOURCESTRING(ActionsAssistanceCP_RS_TelechargementMiseAJour, "Télécharger la mise à jour")
KV_RESOURCESTRING(ActionsAssistanceCP_RS_SuivreSurTwitter, "Suivre Mirelto sur Twitter")
// The interface language: ISO 639-1 for the redirect pages.
KV_RESOURCESTRING(ActionsAssistanceCP_RS_Langue, "fr")

// The picture of that name in the image cache (nil when it is no PNG picture).
TKVPngImage* ImageAssistance(const std::string& ANom);

class TAAS_AccederForumDiscussionCP : public TActionReponse
{
public:
  explicit TAAS_AccederForumDiscussionCP(const TypeDonneesActionAssistanceCP& ADonnees);
  // Shown only when the forum is offered (DemandeAccesForum.actif).
  TypeGenreVisibiliteActionAssistance Visibilite() const override;

protected:
  TypeDonneesActionAssistanceCP FDonnees;
};

// A page of the maker's site, reached through its redirect page.
class TAAS_AccederSiteKovalinCP : public TActionReponse
{
public:
  TAAS_AccederSiteKovalinCP(const TypeDonneesActionAssistanceCP& ADonnees, std::string ACaption,
                            TKVPngImage* AImage, std::string APage);
  TypeGenreVisibiliteActionAssistance Visibilite() const override { return GVAA_Visible; }
  void Execute() override;
  // The address Execute opens.
  std::string Url() const;
  const std::string& Page() const { return FPage; }

protected:
  TypeDonneesActionAssistanceCP FDonnees;

private:
  std::string FPage;
};

class TAAS_AccederAideEnLigne : public TAAS_AccederSiteKovalinCP
{
public:
  explicit TAAS_AccederAideEnLigne(const TypeDonneesActionAssistanceCP& ADonnees);
};
class TAAS_AccederFaq : public TAAS_AccederSiteKovalinCP
{
public:
  explicit TAAS_AccederFaq(const TypeDonneesActionAssistanceCP& ADonnees);
};
class TAAS_AccederTutoriels : public TAAS_AccederSiteKovalinCP
{
public:
  explicit TAAS_AccederTutoriels(const TypeDonneesActionAssistanceCP& ADonnees);
};
class TAAS_AccederDocumentation : public TAAS_AccederSiteKovalinCP
{
public:
  explicit TAAS_AccederDocumentation(const TypeDonneesActionAssistanceCP& ADonnees);
};
class TAAS_AccederRGPD : public TAAS_AccederSiteKovalinCP
{
public:
  explicit TAAS_AccederRGPD(const TypeDonneesActionAssistanceCP& ADonnees);
};

class TAAS_ContacterParMailCP : public TActionService
{
public:
  explicit TAAS_ContacterParMailCP(const TypeDonneesActionAssistanceCP& ADonnees);

protected:
  TypeDonneesActionAssistanceCP FDonnees;
};

// The call-back request, offered in France, Italy and Switzerland.
class TAAS_ContacterParTelephoneCP : public TActionService
{
public:
  explicit TAAS_ContacterParTelephoneCP(const TypeDonneesActionAssistanceCP& ADonnees);
  TypeGenreVisibiliteActionAssistance Visibilite() const override;
  void Execute() override;

protected:
  // The establishment's customer number at the maker.
  virtual std::string NumeroClient() const;
  TypeDonneesActionAssistanceCP FDonnees;
};

class TAAS_AccesTelechargementMiseAJour : public TActionService
{
public:
  explicit TAAS_AccesTelechargementMiseAJour(const TypeDonneesActionAssistanceCP& ADonnees);
  TypeGenreVisibiliteActionAssistance Visibilite() const override { return GVAA_Visible; }
  void Execute() override;
  std::string Url() const;

protected:
  TypeDonneesActionAssistanceCP FDonnees;
};

class TAAS_AccederATwitterCP : public TActionFooter
{
public:
  explicit TAAS_AccederATwitterCP(const TypeDonneesActionAssistanceCP& ADonnees);

protected:
  TypeDonneesActionAssistanceCP FDonnees;
};
