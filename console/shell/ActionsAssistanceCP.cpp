/*
 * Gives the support actions their caption, picture and colour, and runs those that open a page or
 * request a call-back. The site pages share one class: a subclass supplies only a caption, a
 * picture and a page name, and the address is made from that name when asked for. The call-back is
 * handed to a request service together with a receiver that shows the outcome on screen. Each
 * action copies the services structure at construction, so it later works from its own references.
 */
#include "console/shell/ActionsAssistanceCP.h"

#include "console/framework/InfosKovalin.h"
#include "console/shell/AccesSiteClient.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/KVPNGImage.h"
#include "framework/application/UrlRedirection.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
// Goes with both kinds of address made here, the redirect pages and the update download.
constexpr const char* FLAG_SERVICE_ASSISTANCE = "ServiceAssistance";

// Red lands in the lowest byte: Rgb(198, 112, 26) gives 0x1A70C6. The operands are promoted to int
// before the shifts, so no bits are lost.
TColor Rgb(std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
  // The platform's BGR layout.
  return static_cast<TColor>(R | (G << 8) | (B << 16));
}
}  // namespace

// A nil from the cache stays nil through the cast, so the constructors below may pass a nil
// picture to their base.
TKVPngImage* ImageAssistance(const std::string& ANom) { return dynamic_cast<TKVPngImage*>(GetImageFromCache(ANom)); }

// The pictures belong to the image cache: no action of this unit frees its own.

TAAS_AccederForumDiscussionCP::TAAS_AccederForumDiscussionCP(const TypeDonneesActionAssistanceCP& ADonnees)
    : TActionReponse(LoadResString(ActionsAssistanceCP_RS_ForumDiscussion), ImageAssistance("AssistanceForum"), false,
                     clNone),
      FDonnees(ADonnees)
{
}

// The option is read at each call, so a change shows the next time visibility is asked for.
TypeGenreVisibiliteActionAssistance TAAS_AccederForumDiscussionCP::Visibilite() const
{
  return OptionsCommunProduits.DemandeAccesForum.actif ? GVAA_Visible : GVAA_Invisible;
}

TAAS_AccederSiteKovalinCP::TAAS_AccederSiteKovalinCP(const TypeDonneesActionAssistanceCP& ADonnees,
                                                     std::string ACaption, TKVPngImage* AImage, std::string APage)
    : TActionReponse(std::move(ACaption), AImage, false, clNone), FDonnees(ADonnees), FPage(std::move(APage))
{
}

// Nothing is stored: the address is rebuilt at each call from the product information, the page
// name and the interface language.
std::string TAAS_AccederSiteKovalinCP::Url() const
{
  return UrlRedirection(FDonnees.InformationApplication.get(), FPage, LoadResString(ActionsAssistanceCP_RS_Langue),
                        FLAG_SERVICE_ASSISTANCE);
}

void TAAS_AccederSiteKovalinCP::Execute() { OuvrirAdresseAssistance(Url()); }

// The picture name and the page name are separate keys, one for the image cache and one for the
// redirection; here they differ, so renaming one must not touch the other.
TAAS_AccederAideEnLigne::TAAS_AccederAideEnLigne(const TypeDonneesActionAssistanceCP& ADonnees)
    : TAAS_AccederSiteKovalinCP(ADonnees, LoadResString(ActionsAssistanceCP_RS_BaseConnaissances),
                                ImageAssistance("AssistanceAide"), "AssistanceAideEnLigne")
{
}

TAAS_AccederFaq::TAAS_AccederFaq(const TypeDonneesActionAssistanceCP& ADonnees)
    : TAAS_AccederSiteKovalinCP(ADonnees, LoadResString(ActionsAssistanceCP_RS_Faq), ImageAssistance("AssistanceFAQ"),
                                "AssistanceFaq")
{
}

TAAS_AccederTutoriels::TAAS_AccederTutoriels(const TypeDonneesActionAssistanceCP& ADonnees)
    : TAAS_AccederSiteKovalinCP(ADonnees, LoadResString(ActionsAssistanceCP_RS_Tutoriels),
                                ImageAssistance("AssistanceTuto"), "AssistanceTutoriels")
{
}

// Both keys have the same text here, but they are still looked up in different places.
TAAS_AccederDocumentation::TAAS_AccederDocumentation(const TypeDonneesActionAssistanceCP& ADonnees)
    : TAAS_AccederSiteKovalinCP(ADonnees, LoadResString(ActionsAssistanceCP_RS_Documentation),
                                ImageAssistance("AssistanceDocumentation"), "AssistanceDocumentation")
{
}

TAAS_AccederRGPD::TAAS_AccederRGPD(const TypeDonneesActionAssistanceCP& ADonnees)
    : TAAS_AccederSiteKovalinCP(ADonnees, LoadResString(ActionsAssistanceCP_RS_RGPD), ImageAssistance("AssistanceRGPD"),
                                "AssistanceRGPD")
{
}

TAAS_ContacterParMailCP::TAAS_ContacterParMailCP(const TypeDonneesActionAssistanceCP& ADonnees)
    : TActionService(LoadResString(ActionsAssistanceCP_RS_ContacterParMail), ImageAssistance("AssistanceEmail"), false,
                     Rgb(198, 112, 26)),
      FDonnees(ADonnees)
{
}

TAAS_ContacterParTelephoneCP::TAAS_ContacterParTelephoneCP(const TypeDonneesActionAssistanceCP& ADonnees)
    : TActionService(LoadResString(ActionsAssistanceCP_RS_ContacterParTelephone), ImageAssistance("AssistanceTel"),
                     false, Rgb(109, 124, 45)),
      FDonnees(ADonnees)
{
}

TypeGenreVisibiliteActionAssistance TAAS_ContacterParTelephoneCP::Visibilite() const
{
  // The product information must be filled in, as it is read without a test. A country not listed
  // falls to the default and hides the action.
  switch (FDonnees.InformationApplication->PaysDistribution())
  {
    case FRANCE:
    case ITALIE:
    case SUISSE: return GVAA_Visible;
    default: return GVAA_Invisible;
  }
}

// A subclass that knows the customer number overrides this; with the base version the request
// carries an empty idclient element.
std::string TAAS_ContacterParTelephoneCP::NumeroClient() const { return {}; }

void TAAS_ContacterParTelephoneCP::Execute()
{
  // The plain pointer stays valid for the whole method because FDonnees holds the reference.
  IInformationApplication* information = FDonnees.InformationApplication.get();
  // The title given here heads the box for a refused page address; other failures take theirs from
  // the service, which reads the same resource.
  TRef<IExploitantReponseAccesSiteClient> exploitant =
      NouveauRef<TExploitationReponseAccesSiteClientGraphique>(LoadResString(AccesSiteClient_RS_TitreRappel));
  // The service keeps its own references to the sessions and the receiver, so both outlive these
  // local variables while the request is running.
  TRef<TServiceDemandeRappelTelephonique> service =
      NouveauRef<TServiceDemandeRappelTelephonique>(FDonnees.SessionsHttp.get(), exploitant.get());
  // The application's service list keeps the request until its answer is handled.
  service->DemanderRappel(NumeroClient(), CodePaysDistribution(information->PaysDistribution()),
                          information->NomProduit(), information->Version());
}

TAAS_AccesTelechargementMiseAJour::TAAS_AccesTelechargementMiseAJour(const TypeDonneesActionAssistanceCP& ADonnees)
    : TActionService(LoadResString(ActionsAssistanceCP_RS_TelechargementMiseAJour),
                     ImageAssistance("AssistanceTelechargement"), false, Rgb(188, 140, 21)),
      FDonnees(ADonnees)
{
}

// No page name is involved: the update address is derived from the product information, with the
// same language and flag as the redirect pages.
std::string TAAS_AccesTelechargementMiseAJour::Url() const
{
  return GetAdresseTelechargementMiseAJour(FDonnees.InformationApplication.get(),
                                           LoadResString(ActionsAssistanceCP_RS_Langue), FLAG_SERVICE_ASSISTANCE);
}

void TAAS_AccesTelechargementMiseAJour::Execute() { OuvrirAdresseAssistance(Url()); }

TAAS_AccederATwitterCP::TAAS_AccederATwitterCP(const TypeDonneesActionAssistanceCP& ADonnees)
    : TActionFooter(LoadResString(ActionsAssistanceCP_RS_SuivreSurTwitter), ImageAssistance("AssistanceLogoTwitter"),
                    false, clNone, cfFlat),
      FDonnees(ADonnees)
{
}
