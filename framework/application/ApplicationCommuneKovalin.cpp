/*
 * Brings up services shared by applications: Initialiser runs the base start, checks that the XML
 * layer works, refuses to go on when the distribution country cannot be read, then registers the
 * journals and the interlocutor manager as extensions, which Finaliser removes. Two of them come
 * from creator functions that must be set before Initialiser; one left null means its extension is
 * not registered.
 */
#include "framework/application/ApplicationCommuneKovalin.h"

#include <pugixml.hpp>

#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/JournalEvenements.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"

KV_CLASSE_IMPL(TApplicationCommuneKovalin)

namespace
{
TypeCreateurAdminJournalEvenement g_createurAdminJournal = nullptr;
TypeCreateurGestionnaireInterlocuteurs g_createurGestionnaireInterlocuteurs = nullptr;

// The step that failed, for the message.
struct EchecCapaciteXml
{
  int Code;
};
}  // namespace

void DefinirCreateurAdminJournalEvenement(TypeCreateurAdminJournalEvenement ACreateur)
{
  g_createurAdminJournal = ACreateur;
}

void DefinirCreateurGestionnaireInterlocuteurs(TypeCreateurGestionnaireInterlocuteurs ACreateur)
{
  g_createurGestionnaireInterlocuteurs = ACreateur;
}

// Builds a small document in memory and puts it through writing and querying. Returning means
// success; a failure is thrown with the number of its step.
void VerifierCapacitesXml()
{
  static constexpr const char* URI = "urn:kovalin:verification";
  // The step under way, so that a library exception is reported with it: 0 covers everything up to
  // the first query.
  int code = 0;
  try
  {
    TRef<IDOMDocument> document = CreerDocumentDom();
    pugi::xml_document& d = document->Document();
    pugi::xml_node declaration = d.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node element = d.append_child("racine").append_child("truc:element");
    element.append_attribute("xmlns:truc") = URI;
    element.text().set("valeur");

    const std::string flux = TXMLUtils::DocumentEnChaine(document.get(), false);
    if (flux.size() < 6 || flux.compare(0, 5, "<?xml") != 0) throw EchecCapaciteXml{1};

    // The XPath query below can only resolve the prefix truc once it is declared here.
    TExtensionsMsxml::SetSelectionNamespaces(document.get(), std::string("xmlns:truc='") + URI + "'");
    code = 2;
    IDOMNode texte = SelectionnerNoeud(document->Noeud(), "//truc:element/text()");
    if (!texte || std::string(texte.value()) != "valeur") throw EchecCapaciteXml{2};
    // The element whatever its namespace.
    code = 3;
    texte = SelectionnerNoeud(document->Noeud(), "//*[local-name()=\"element\"]/text()");
    if (!texte || std::string(texte.value()) != "valeur") throw EchecCapaciteXml{3};
    code = 4;
    // pugixml keeps xmlns:truc as an ordinary attribute, so the element must have one.
    if (!element.first_attribute()) throw EchecCapaciteXml{4};
    return;
  }
  catch (const EchecCapaciteXml& e)
  {
    // EchecCapaciteXml is not a std::exception and needs its own handler. The other handler keeps
    // the last code set, and both go on to the throw below.
    code = e.Code;
  }
  catch (const std::exception&)
  {
  }
  throw Exception(LoadResString(ApplicationCommuneKovalin_RS_CapacitesMsXmlInsuffisantes) + "\r\n" +
                  "Code = " + std::to_string(code));
}

void TApplicationCommuneKovalin::Initialiser()
{
  TApplicationKovalinBoucle::Initialiser();
  TRef<IDossierSpecial> dossier = GetDossierSpecial();
  TRef<IInformationApplication> information = GetInformationApplication();
  // The host is never older than the oldest supported system here: there is no
  // system version to check.
  VerifierCapacitesXml();
  // Checked before anything is registered, so this failure leaves none of the extensions below
  // behind.
  if (information->EchecLecturePaysDistribution())
  {
    // The message stays the installation's short one; the journal says which file.
    const Exception absent("Fichier du pays de distribution absent ou illisible : " + FichierPaysDistribution());
    TRef<IJournalException> journal;
    // No exception is in flight here, so the system journal, used when there is no exception
    // journal, gets a pointer built from absent.
    if (TryGetJournalException(journal))
      journal->EnregistrerException(absent, "Démarrage");
    else
      SignalerExceptionJournalSysteme(std::make_exception_ptr(absent), "Démarrage");
    throw Exception(ApplicationCommuneKovalin_RS_EchecLecturePaysDistribution);
  }
  if (g_createurAdminJournal)
  {
    TRef<IInterface> journal = g_createurAdminJournal(dossier.get());
    AjouterExtension(IID_IAdminJournalEvenement, journal);
  }
  TRef<IJournalEvenements> evenements(NouveauRef<TJournalEvenementsWindows>(information.get()));
  AjouterExtension(IJournalEvenements::IID, evenements);
  if (g_createurGestionnaireInterlocuteurs)
    AjouterExtension(IID_IGestionnaireInterlocuteurs, g_createurGestionnaireInterlocuteurs());
}

void TApplicationCommuneKovalin::Finaliser()
{
  // The reverse of the order in Initialiser, the base last. The removals are requested even when a
  // creator was null and its extension was not registered.
  SupprimerExtension(IID_IGestionnaireInterlocuteurs);
  SupprimerExtension(IJournalEvenements::IID);
  SupprimerExtension(IID_IAdminJournalEvenement);
  TApplicationKovalinBoucle::Finaliser();
}
