// The gallery: the console's controls and screens rendered off screen into PNG files,
// so that a reviewer looks at them without starting the program. Each page is written
// in light and dark mode, at scale 1 and 2, as <output>/<area>/<name>_<mode>_x<scale>.png
// (the output folder defaults to "galerie" beside the program's folder: build/galerie).
//
//   cmake --build build --target galerie && build/tools/galerie [--sortie FOLDER]
//
// Qt reads its scale once, at its start: the program runs itself again once per scale.
// Every later console issue adds its pages below, one function per area.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTimer>
#include <QComboBox>
#include <QCursor>
#include <QDragMoveEvent>
#include <QEnterEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryFile>
#include <QUrl>
#include <QWheelEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/shell/EditeurSddl.h"
#include "console/shell/FicheAProposDe.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "console/shell/FrameAfficHtml.h"
#include "console/shell/FicheParametrageKovalin.h"
#include "console/framework/OptionsConsole.h"
#include "console/shell/FrameDeSaisieDiverse.h"
#include "console/framework/Debug_BreakPoint.h"
#include "console/framework/Debug_IntercepteurAssert.h"
#include "console/lists/KVSkinListe.h"
// The column chooser's cells and the list's hints.
#include "console/lists/grid/InfoColChoixColonne.h"
#include "console/lists/panel/KVCustomSkinListe.h"

// The phone editor, the message boxes with check boxes, a described help message and
// the password rules.
#include "console/widgets/KVCadreTraductionEditeur.h"
#include "console/widgets/KVMessagesNCheckBox.h"
#include "console/widgets/KVTelephones.h"
#include "console/widgets/ViewerContraintesMotDePasse.h"
#include "framework/core/FichierTexte.h"
#include "console/shell/interfaces/I_FicheCPColonne.h"
#include "console/html/KVDrawHTML.h"
#include "console/html/KVHTMLMemoDebug.h"
#include "console/html/KVHTMLViewer.h"
#include "console/shell/FicheCPChoixColonne.h"
#include "console/diagnostics/KVHtmlDebugger.h"
#include "console/diagnostics/PanneauProprietesF11.h"
#include "console/lists/TracePngControlEcran.h"
#include "console/shell/FormePrincipaleConsole.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/KVGridPanel.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/panels/KVSplitter.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "tests/console/lists/ListesExemples.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/html/KVCalendar.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVGaugeInfinie.h"
#include "console/ui/controls/KVEditEntier.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/menus/KVCurseurs.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/shell/FicheMemo.h"
#include "console/shell/GestionMessageSimpleSkin.h"
#include "console/ui/forms/KVFichePatience.h"
#include "console/ui/forms/KVMessages.h"
#include "console/ui/forms/KVOmbreFenetre.h"
#include "console/framework/I_MonsieurFiche.h"
#include "framework/core/DictionnaireExtensions.h"
#include "console/ui/panels/KVShowCaption.h"
// The support window and the main screen's top bar.
#include "console/forms/FicheCPAssistance.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "tests/console/forms/AssistanceEssai.h"
#include "tests/console/forms/BarreEcranEssai.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/ApplicationGui.h"
#include "platform/gui/Theme.h"
// The typed inputs, containers and auto-closing list.
#include "console/ui/controls/KVAutoCloseListBox.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVSmartSearch.h"
#include "console/ui/controls/KVSpinEdit.h"
#include "console/ui/forms/KVColorDialog.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/html/KVHint.h"
#include "console/ui/html/KVRadioCheck.h"
#include <QKeyEvent>
// The spell-checking edit, its correction dialog and the word-list editor.
#include "console/html/correction/FicheCP_SpellRichEdit.h"
#include "console/html/correction/FicheEditCustomDicts.h"
#include "console/html/correction/KVSpellRichEdit.h"
#include "platform/gui/CouleursQt.h"
#include <fstream>
#include <QMouseEvent>
// The sample list.
#include "console/html/KVDrawHTML.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"

// The pop-up choice form.
#include "console/lists/selection/KVSelec.h"
// The list's bars.
#include "console/framework/ChainesStd.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/lists/composites/KVSkinListeParametrable.h"
#include "console/lists/composites/KVTreeviewListe.h"
#include "console/diagnostics/EspionStructureF11.h"
#include "console/diagnostics/WCtrlFrameRect.h"

// The selection list.
#include "console/lists/selection/KVListeSelec.h"
// In-place inputs.
#include "console/widgets/SaisieDuree.h"
#include "console/widgets/Saisies.h"
// The display tab strip.
#include <QMenu>
#include "console/lists/composites/KVControleCollectionAffichage.h"
// --- menus de configuration (begin): includes
#include "console/shell/GestionMenuConfiguration.h"
#include "console/shell/MenuKovalin.h"
#include "framework/application/ImplInformationApplication.h"
// --- menus de configuration (end): includes
// --- fenetre_admin (begin): includes
#include "console/servers/AffichageAS.h"
#include "console/servers/FormePrincipaleAdminServeur.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/ui/controls/KVImage.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/errors/TraitementDiffere.h"
// --- fenetre_admin (end): includes
// --- menus de configuration (begin): includes
#include "console/shell/GestionMenuConfiguration.h"
#include "console/shell/MenuKovalin.h"
#include "framework/application/ImplInformationApplication.h"
// --- menus de configuration (end): includes
// --- mise a jour (begin): includes
#include "console/shell/ClientSvcMajGraphique.h"
#include "console/widgets/KVMessagesAvecDelai.h"
// --- mise a jour (end): includes
// --- serveurs (begin): includes
#include "console/framework/InformationApplicationConsole.h"
#include "console/servers/DlgVerificationMDP.h"
#include "console/servers/FicheCreationNouvelUtilisateur.h"
#include "console/shell/VerrouillageAdministration.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVEditMask.h"
// --- serveurs (end): includes
// --- journal (begin): includes
#include "console/lists/panel/KVCustomSkinListe.h"
#include <pugixml.hpp>
#include "console/servers/FrameJournalDesEvenementsAS.h"
#include "framework/application/XMLUtils.h"
// --- journal (end): includes
// --- serveurs/recherche (begin): includes
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "console/servers/FicheSaisieConnexionClient.h"
#include "console/servers/ParametresRechercheUDP.h"
#include "console/servers/Frame_ConnexionServeurAvecDecouverte.h"
#include "console/servers/RechercheServeurParUDP.h"
#include "framework/transport/MessageSignalement.h"
#include "framework/transport/UtilitairesWinsock.h"
// --- serveurs/recherche (end): includes
// --- securite et administration a distance (begin): includes
#include "console/security/FicheAjoutePlageIP.h"
#include "console/servers/FicheParametreSecuriteClientServeur.h"
#include "console/servers/FrameAdministrationADistance.h"
#include "console/security/FrameCP_PanneauControleSecuriteClientServeur.h"
#include "console/servers/GestionASAdministrationADistance.h"
#include "console/security/GestionCacheParametresSecurite.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/html/KVRadioCheck.h"
// --- securite et administration a distance (end): includes
// --- securite: plages IP et libelles (begin): includes
#include "console/security/FicheSaisieLibellesServeurAdministre.h"
// --- securite: plages IP et libelles (end): includes
// --- serveurs/barre et onglets (begin): includes
#include "console/servers/AffichageAS.h"
#include "console/servers/BarreServeursAdministrables.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/errors/TraitementDiffere.h"
// --- serveurs/barre et onglets (end): includes
// --- utilisateurs connectes et mise a jour du relais (begin): includes
#include "console/servers/FrameConfigMajAS.h"
#include "console/security/FrameUtilisateurConnecte.h"
#include "console/servers/FrameUtilisateursConnectesAS.h"
#include "framework/core/Dates.h"
// --- utilisateurs connectes et mise a jour du relais (end): includes
// --- serveurs/relais (begin): includes
#include "console/servers/FrameBandeauZororo.h"
#include "console/servers/GestionServeurAdministrePonteral.h"
#include <QElapsedTimer>
#include "framework/transport/I_SequenceurCommunication.h"
// --- serveurs/relais (end): includes
// --- serveurs/lien et publication du relais (begin): includes
#include "console/servers/FrameASChoixServeur.h"
#include "console/servers/FrameParamConnexions.h"
#include "console/shell/interfaces/ListeActions.h"
#include "console/servers/GestionASConnexionServeurSecondaire.h"
#include "console/servers/GestionASPublicationZororo.h"
// --- serveurs/lien et publication du relais (end): includes
// --- serveurs/liste a distance (begin): includes
#include "console/servers/EntiteAdministrableListeServeursADistance.h"
#include "console/servers/FrameASListeServeursADistance.h"
#include "console/shell/ListeServeursAdministresADistance.h"
#include "framework/application/PersistanceParametresApplicatif.h"
// --- serveurs/liste a distance (end): includes
// --- certificats (begin): includes
#include <QLabel>
#include <QLineEdit>
#include "console/framework/ChargementCertificatsEnRessource.h"
#include "console/widgets/DialoguesCertificats.h"
#include "framework/transport/CertificatPfx.h"
// --- certificats (end): includes
// --- configuration de l'hote (begin): includes
#include <array>
#include "console/shell/ConfigAdminWindows.h"
#include "console/shell/FrameConfigAdminWindows.h"
#include "framework/application/ServiceControlManager.h"
// --- configuration de l'hote (end): includes
// --- config_http (begin): includes
#include "console/mail/SessionsClientsHttpAppGraphique.h"
#include "console/security/ChoixConfigClientsHttp.h"
#include "console/security/FicheConfigClientsHttp.h"
#include "console/security/ResultatsTestsConfigClientsHttp.h"
#include "framework/http/ProxyParDefautMachine.h"
#include "framework/http/ThreadConfigClientsHttp.h"
// --- config_http (end): includes
// --- transfert (begin)
#include "console/lists/composites/KVSkinTransfert.h"
// --- transfert (end)
// --- impression (begin): the print design panel and its form.
#include "console/lists/composites/KVSkinFormImpression.h"
#include "console/lists/composites/KVSkinImprimanteListeDesign.h"
#include "console/ui/html/KVRadioCheck.h"
// --- impression (end)
// --- apercu impression (begin): the print preview, its page-range dialog, the sample reports.
#include "console/reports/preview/FicheApercuImp.h"
#include "console/reports/preview/FicheApercuImpConfiguration.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "tools/rapport_test/RapportTest.h"
// --- apercu impression (end)

#include "console/ui/menus/GroupesOngletsAffichages.h"
// The support access list and the legal notices.
#include "console/forms/Fiche_ListeTokenSAV.h"
#include "console/forms/Fiche_MentionsLegales.h"

// --- The language choice form (its own block). ---
#include <QTemporaryDir>
#include "console/forms/Fiche_ChoixLangue.h"
// --- courrier d'assistance (begin): includes
#include "console/mail/FicheCourrierAssistance.h"
#include "console/widgets/KVTelephones.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
// --- courrier d'assistance (end): includes
// --- gardes d'envoi de courriers (begin): includes
#include "console/mail/ProtectionEnvoiCasParCas.h"
// --- courrier/parametres smtp: includes (begin)
#include "console/mail/FicheConfigOAuthSmtp.h"
#include "console/mail/FicheConfigurationSmtp.h"
#include "console/mail/FrameParametresMessagerie.h"
#include "console/ui/controls/KVComCtrls.h"
#include "framework/core/OptionsKovalin.h"
// --- courrier/parametres smtp: includes (end)
// --- gardes d'envoi de courriers (end): includes
// --- autorisation navigateur (begin): includes
#include "console/mail/FicheLancementAuthNavigateur.h"
#include "framework/application/ProcessusExterne.h"
// --- autorisation navigateur (end): includes
// --- profils d'envoi d'e-mails (begin): includes
#include <tuple>

#include "console/mail/FicheGestionProfilsMessagerie.h"
// --- profils d'envoi d'e-mails (end): includes
// --- parametres internet (begin): includes
#include "console/mail/FicheChangementAdresseContact.h"
#include "console/mail/FicheParametresInternet.h"
// --- parametres internet (end): includes
// --- rapport d'erreur (begin)
#include "console/shell/GestionRapportErreurAppGraphique.h"
// --- rapport d'erreur (end)
#include "console/framework/InformationApplicationConsole.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/Traduction.h"
// --- delegations, base jointe, langue (begin)
#include <fstream>
#include "console/html/correction/I_SpellRichEditDialog.h"
#include "console/security/FicheDelegationsAuthentification.h"
#include "console/security/MetadataDelegation.h"
#include "console/security/ServicesDelegations.h"
#include "console/widgets/KVMessagesNCheckBox.h"
#include "framework/application/ImplDossierSpecial.h"
#include "tools/SiteAssistanceSimule.h"
// --- delegations, base jointe, langue (end)
// --- end of the language choice form's includes ---

extern char** environ;

namespace
{
std::string g_sortie;
std::string g_suffixe;  // "_clair_x1"…
int g_pages = 0;

void Enregistrer(const std::string& AZone, const std::string& ANom, const QImage& AImage)
{
  const std::string dossier = g_sortie + "/" + AZone;
  std::filesystem::create_directories(dossier);
  const std::string fichier = dossier + "/" + ANom + g_suffixe + ".png";
  if (!AImage.save(QString::fromStdString(fichier), "PNG"))
  {
    std::fprintf(stderr, "galerie : impossible d'écrire %s\n", fichier.c_str());
    std::exit(1);
  }
  ++g_pages;
}

// A widget shown (so that it takes its screen's ratio), grabbed, hidden.
QImage Capturer(QWidget& AWidget)
{
  AWidget.show();
  QApplication::processEvents();
  QImage image = AWidget.grab().toImage();
  AWidget.hide();
  return image;
}

TColor Fond() { return EstModeSombre() ? clBlack : CouleursNeutres[0]; }

// A drawing zone of the given logical size that runs ADessin on its canvas.
QImage Zone(int ALargeur, int AHauteur, bool ATampon, std::function<void(TCanvas&)> ADessin)
{
  TKVDrawingZone zone;
  zone.resize(ALargeur, AHauteur);
  zone.SetAvecTampon(ATampon);
  zone.SetColor(Fond());
  zone.SetOnCustomDraw([&](TKVDrawingZone*, TCanvas& ACanvas, TDrawContexts) { ADessin(ACanvas); });
  return Capturer(zone);
}

void Libelle(TCanvas& ACanvas, int AX, int AY, const std::string& ATexte)
{
  ACanvas.Font().SetName("Arial");
  ACanvas.Font().SetHeight(-11);
  ACanvas.Font().SetStyle(0);
  ACanvas.Font().SetColor(CouleurTexte(true));
  ACanvas.Brush().Style = bsClear;
  ACanvas.TextOut(AX, AY, ATexte);
}

// --- dessin: the drawing primitives and drawn controls, state by state -----------------
void PagesDessin()
{
  struct TEtatNomme
  {
    const char* Nom;
    TypeEtatDessinControle Etat;
  };
  std::vector<TEtatNomme> etats;
  for (int i = 0; i < 16; ++i)
  {
    TypeEtatDessinControle e;
    e.Actif = (i & 1) != 0;
    e.Coche = (i & 2) != 0;
    e.Focus = (i & 4) != 0;
    e.Enfonce = (i & 8) != 0;
    etats.push_back({"", e});
  }
  auto nomEtat = [](const TypeEtatDessinControle& E) {
    std::string n = E.Actif ? "actif" : "inactif";
    if (E.Coche) n += " coché";
    if (E.Partiel) n += " partiel";
    if (E.Focus) n += " focus";
    if (E.Enfonce) n += " enfoncé";
    return n;
  };
  TypeEtatDessinControle partiel;
  partiel.Actif = true;
  partiel.Partiel = true;
  etats.push_back({"", partiel});
  const int ligne = 26, hauteur = static_cast<int>(etats.size()) * ligne + 10;
  auto page = [&](const char* ANom, std::function<void(TGraphicsLisse&, TCanvas&, const TRect&, TypeEtatDessinControle)> AControle) {
    Enregistrer("dessin", ANom, Zone(260, hauteur, true, [&](TCanvas& c) {
      for (std::size_t i = 0; i < etats.size(); ++i)
      {
        const int y = 5 + static_cast<int>(i) * ligne;
        {
          TGraphicsLisse g(c);
          AControle(g, c, Rect(8, y, 48, y + 18), etats[i].Etat);
        }
        Libelle(c, 60, y + 2, nomEtat(etats[i].Etat));
      }
    }));
  };
  page("cases_a_cocher", [](TGraphicsLisse& G, TCanvas& C, const TRect& R, TypeEtatDessinControle E) {
    DrawCheckBox(G, C, Rect(R.Left, R.Top, R.Left + 18, R.Bottom), E);
  });
  page("boutons_radio", [](TGraphicsLisse& G, TCanvas& C, const TRect& R, TypeEtatDessinControle E) {
    DrawRadioButton(G, C, Rect(R.Left, R.Top, R.Left + 18, R.Bottom), E);
  });
  page("interrupteurs", [](TGraphicsLisse& G, TCanvas& C, const TRect& R, TypeEtatDessinControle E) {
    DrawToggleSwitch(G, C, R, E, 1);
  });

  // Pills, plain and with a text.
  Enregistrer("dessin", "pilules", Zone(300, 120, true, [](TCanvas& c) {
    c.Pen().Style = psClear;
    c.Brush() = TBrush{JeuCouleursBleuOcean().CouleurMoyen, bsSolid};
    DrawPilule(c, Rect(10, 10, 150, 34), 0);
    c.Pen() = TPen{JeuCouleursFramboise().CouleurFoncee, 2, psSolid};
    c.Brush() = TBrush{JeuCouleursFramboise().CouleurClaire, bsSolid};
    DrawPilule(c, Rect(160, 10, 290, 34), 0);
    c.Font().SetName("Arial");
    c.Font().SetHeight(-11);
    c.Font().SetColor(clWhite);
    c.Pen().Style = psClear;
    c.Brush() = TBrush{JeuCouleursEmeraude().CouleurFoncee, bsSolid};
    TGraphicsLisse g(c);
    DrawPiluleTexte(g, c, Rect(10, 50, 200, 74), "Pilule avec texte", nullptr, 0);
    c.Brush() = TBrush{JeuCouleursLavande().CouleurFoncee, bsSolid};
    DrawPiluleTexte(g, c, Rect(10, 86, 120, 110), "Courte", nullptr, 0);
  }));

  // Shapes with a text, filled and framed, smooth and plain.
  Enregistrer("dessin", "formes", Zone(560, 170, true, [](TCanvas& c) {
    const TypeCharShape formes[] = {csRect, csFixedRect, csRoundRect, csLosange, csCircle,
                                    csTriangle, csFicheT, csPentagon, csHexagon, csOctogon};
    const auto couleurs = TCtrlColors::CreateMulti(clWhite, JeuCouleursBleu().CouleurMoyen, JeuCouleursBleu().CouleurFoncee);
    // Framed shapes are white inside: their text takes the frame's colour.
    const auto encadrees =
        TCtrlColors::CreateMulti(JeuCouleursBleu().CouleurFoncee, JeuCouleursBleu().CouleurMoyen, JeuCouleursBleu().CouleurFoncee);
    int x = 10;
    for (const TypeCharShape f : formes)
    {
      c.Font().SetName("Arial");
      c.Font().SetSize(8);
      DrawTexteDansForme(c, f, Rect(x, 10, x + 40, 50), couleurs, "AB", sRemplie, pSans, false, true);
      DrawTexteDansForme(c, f, Rect(x, 60, x + 40, 100), encadrees, "AB", sEncadree, pSans, false, true);
      DrawTexteDansForme(c, f, Rect(x, 110, x + 40, 150), couleurs, "AB", sRemplie, pSans, false, false);
      x += 54;
    }
  }));

  // Texts with a halo over a busy background.
  Enregistrer("dessin", "textes_halo", Zone(320, 90, true, [](TCanvas& c) {
    for (int i = 0; i < 8; ++i)
    {
      c.Brush() = TBrush{i % 2 ? JeuCouleursCitrouille().CouleurMoyen : JeuCouleursBleuCanard().CouleurFoncee, bsSolid};
      c.FillRect(Rect(i * 40, 0, i * 40 + 40, 90));
    }
    c.Font().SetName("Arial");
    c.Font().SetHeight(-16);
    c.Font().SetStyle(fsBold);
    TexteAvecHaloEnPoint(c, 12, 14, "Texte avec halo blanc", clBlack, clWhite, 2);
    TexteAvecHaloEnPoint(c, 12, 52, "Texte avec halo noir", clWhite, clBlack, 2);
  }));
}

// --- couleurs: the colour sets, with the contrast of white text on each shade ------------
double Luminance(TColor ACouleur)
{
  const TColor c = ColorToRGB(ACouleur);
  auto canal = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * canal(RougeDe(c)) + 0.7152 * canal(VertDe(c)) + 0.0722 * canal(BleuDe(c));
}

double Contraste(TColor A, TColor B)
{
  const double a = Luminance(A), b = Luminance(B);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

void PageJeux(const char* ANom, std::function<std::int32_t(IGestionSkin&)> ANombre,
              std::function<TJeuxCouleurs(IGestionSkin&, std::int32_t)> AJeu)
{
  TRef<IGestionSkin> skin = NouveauRef<TGestionSkin>(nullptr);
  const std::int32_t n = ANombre(*skin);
  Enregistrer("couleurs", ANom, Zone(560, 16 + n * 30, true, [&](TCanvas& c) {
    for (std::int32_t i = 0; i < n; ++i)
    {
      const TJeuxCouleurs j = AJeu(*skin, i);
      const int y = 8 + i * 30;
      Libelle(c, 8, y + 6, j.Nom);
      const TColor teintes[] = {j.CouleurClaire, j.CouleurMoyen, j.CouleurFoncee, j.CouleurSombre};
      for (int t = 0; t < 4; ++t)
      {
        const int x = 110 + t * 110;
        c.Brush() = TBrush{teintes[t], bsSolid};
        c.FillRect(Rect(x, y, x + 104, y + 26));
        // The ratio with the readable text colour the library picks for that shade.
        const TColor texte = Contraste(teintes[t], clWhite) >= Contraste(teintes[t], clBlack) ? clWhite : clBlack;
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.1f:1", Contraste(teintes[t], texte));
        c.Font().SetColor(texte);
        c.Brush().Style = bsClear;
        c.TextOut(x + 6, y + 6, ratio);
        c.Font().SetColor(CouleurTexte(true));
      }
    }
  }));
}

void PagesCouleurs()
{
  PageJeux("jeux", [](IGestionSkin& S) { return S.NombreJeuxCouleurs(); },
           [](IGestionSkin& S, std::int32_t I) { return S.JeuxCouleursParIndice(I); });
  PageJeux("jeux_contrastes", [](IGestionSkin& S) { return S.NombreJeuxCouleursContrastes(); },
           [](IGestionSkin& S, std::int32_t I) { return S.JeuxCouleursContrastesParIndice(I); });
  Enregistrer("couleurs", "neutres", Zone(9 * 60 + 20, 60, true, [](TCanvas& c) {
    for (std::size_t i = 0; i < CouleursNeutres.size(); ++i)
    {
      c.Brush() = TBrush{CouleursNeutres[i], bsSolid};
      c.FillRect(Rect(10 + static_cast<int>(i) * 60, 10, 66 + static_cast<int>(i) * 60, 50));
    }
  }));
}

// --- zone: the drawing zone, buffered and direct, at the screen's ratio ------------------
void PagesZone()
{
  auto dessin = [](TCanvas& c) {
    c.Pen() = TPen{JeuCouleursEmeraude().CouleurFoncee, 1, psSolid};
    c.Brush() = TBrush{JeuCouleursEmeraude().CouleurClaire, bsSolid};
    c.Rectangle(Rect(6, 6, 90, 50));
    c.Ellipse(Rect(100, 8, 160, 48));
    c.Polyline({{4, 58}, {80, 30}, {196, 58}});
    Libelle(c, 10, 20, "Zone de dessin");
  };
  Enregistrer("zone", "tampon", Zone(200, 64, true, dessin));
  Enregistrer("zone", "directe", Zone(200, 64, false, dessin));
}

// --- qt: Qt's own widgets under the skin --------------------------------------------------
void PagesQt()
{
  TKVSkinForm forme;
  AppliquerAspectStandard(&forme);
  forme.resize(320, 300);
  auto* disposition = new QVBoxLayout(&forme);
  auto* saisie = new QLineEdit(QStringLiteral("Saisie de texte"), &forme);
  auto* liste = new QComboBox(&forme);
  liste->addItems({QStringLiteral("Premier choix"), QStringLiteral("Second choix")});
  auto* compteur = new QSpinBox(&forme);
  compteur->setValue(42);
  auto* ok = new QPushButton(QStringLiteral("OK"), &forme);
  ok->setDefault(true);
  auto* annuler = new QPushButton(QStringLiteral("Annuler"), &forme);
  auto* inactif = new QPushButton(QStringLiteral("Inactif"), &forme);
  inactif->setEnabled(false);
  auto* coche = new QCheckBox(QStringLiteral("Case de Qt"), &forme);
  coche->setChecked(true);
  auto* defilement = new QScrollBar(Qt::Horizontal, &forme);
  defilement->setRange(0, 100);
  defilement->setValue(30);
  for (QWidget* w : std::initializer_list<QWidget*>{saisie, liste, compteur, ok, annuler, inactif, coche, defilement})
    disposition->addWidget(w);
  Enregistrer("qt", "widgets", Capturer(forme));

  QMenu menu;
  menu.addAction(QStringLiteral("Ouvrir"));
  menu.addAction(QStringLiteral("Enregistrer"))->setEnabled(false);
  menu.addSeparator();
  QAction* cochee = menu.addAction(QStringLiteral("Option cochée"));
  cochee->setCheckable(true);
  cochee->setChecked(true);
  menu.setActiveAction(menu.actions().first());
  menu.popup(QPoint(0, 0));
  QApplication::processEvents();
  Enregistrer("qt", "menu", menu.grab().toImage());
  menu.hide();
}

// --- html: borders of HTML nodes and the source window ---------------------------------------
void PagesHtml()
{
  struct Cas
  {
    const char* Libelle;
    const char* Html;
    float Zoom;
  };
  const Cas cas[] = {
      {"1px solid", "<div style=\"border: 1px solid #C0392B\">x</div>", 1.0f},
      {"3px, zoom 2", "<div style=\"border: 3px solid #2C3E50\">x</div>", 2.0f},
      {"border-left", "<div style=\"border-left: 4px solid #2980B9\">x</div>", 1.0f},
      {"dashed, dotted", "<div style=\"border-top: 2px dashed #8E44AD; border-bottom: 2px dotted #16A085\">x</div>", 1.0f},
      {"radius 8", "<div style=\"border: 2px solid #D35400; border-radius: 8px\">x</div>", 1.0f},
      {"outline 4", "<div style=\"border: 1px solid #7F8C8D; outline: 4px solid #27AE60\">x</div>", 1.0f},
  };
  Enregistrer("html", "bordures", Zone(600, 330, true, [&](TCanvas& c) {
    int i = 0;
    for (const Cas& k : cas)
    {
      const int x = 20 + (i % 3) * 195, y = 24 + (i / 3) * 105;
      THtmlDocument d;
      d.SetHTMLString(k.Html);
      d.PrepareDocument();
      d.SetZoomFactor(k.Zoom);
      d.SetCanvas(&c);
      d.SetIsDrawing(true);
      THtmlContent* n = d.FlatChildNodes().front();
      n->DefinirRects({Rect(x, y, x + 160, y + 70), Rect(x + 8, y + 16, x + 152, y + 66)});
      n->DrawBorders();
      Libelle(c, x + 8, y, k.Libelle);
      ++i;
    }
    // Fieldsets: the frame broken under the legend, and without a legend.
    for (const bool avecLegende : {true, false})
    {
      const int x = avecLegende ? 20 : 215, y = 240;
      THtmlDocument d;
      d.SetHTMLString(avecLegende ? "<fieldset><legend>Légende</legend>x</fieldset>" : "<fieldset>x</fieldset>");
      d.PrepareDocument();
      d.SetCanvas(&c);
      d.SetIsDrawing(true);
      THtmlContent* f = d.FlatChildNodes().front();
      f->DefinirRects({Rect(x, y, x + 180, y + 80), Rect(x, y + 10, x + 180, y + 80)});
      if (avecLegende)
      {
        d.FlatChildNodes()[1]->DefinirRects({Rect(x + 14, y + 2, x + 80, y + 18)});
        Libelle(c, x + 16, y + 3, "Légende");
      }
      f->DrawBorders();
      Libelle(c, x + 12, y + 40, avecLegende ? "fieldset + legend" : "fieldset");
    }
  }));

  // Laid-out documents: each drawn by the layout into its frame, under its caption.
  struct Document
  {
    const char* Libelle;
    std::string Html;
    int X, Y, L, H;
    const char* Mot;  // highlighted by the word search when set
  };
  auto planche = [&](const char* ANom, int ALargeur, int AHauteur, const std::vector<Document>& ADocs) {
    Enregistrer("html", ANom, Zone(ALargeur, AHauteur, true, [&](TCanvas& c) {
      for (const Document& k : ADocs)
      {
        Libelle(c, k.X, k.Y - 16, k.Libelle);
        THtmlDocument d;
        d.SetHTMLString(k.Html);
        d.SetDefaultFont("Arial", 9, 0);
        if (k.Mot) d.SearchWords({k.Mot}, 0);
        TypeDrawErrors e = 0;
        const TRect r = Rect(k.X, k.Y, k.X + k.L, k.Y + k.H);
        d.Draw(c, r, 0, e);
        c.Brush().Color = CouleurTrait();
        c.FrameRect(Rect(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1));
      }
    }));
  };
  planche("mise_en_page_textes", 760, 430,
          {{"retour à la ligne", "Un texte qui passe à la ligne, avec <b>du gras</b>, <i>de l'italique</i>, "
                                 "<span style=\"color: red\">du rouge</span> et <a href=\"x\">un lien</a>.", 20, 30, 220, 90, nullptr},
           {"justifié, puis br", "<p style=\"text-align: justify\">Les lignes justifiées partagent l'espace libre "
                                 "entre leurs mots, sauf la dernière.<br>Ligne finie par br.</p>", 270, 30, 220, 110, nullptr},
           {"centré et à droite", "<p style=\"text-align: center\">Un paragraphe centré</p>"
                                  "<p style=\"text-align: right\">et un à droite</p>", 520, 30, 220, 110, nullptr},
           {"points de suspension", "<div style=\"white-space: nowrap; overflow: hidden; text-overflow: ellipsis\">"
                                    "Une ligne trop longue pour sa cellule</div>Motbeaucouptroplongpourlacase",
            20, 170, 150, 60, nullptr},
           {"listes", "<ol type=\"I\"><li>premier</li><li>deuxième</li><li>troisième</li>"
                      "</ol><ul><li>disque<ul><li>carré<ul><li>cercle<ul><li>tiret<ul><li>flèche</li></ul></li></ul>"
                      "</li></ul></li></ul></li></ul>",
            270, 170, 220, 230, nullptr},
           {"recherche « ete »", "Un été chaud, un ÉTÉ sec : l'été passe.", 520, 170, 220, 60, "ete"},
           {"texte tourné, fond", "<div style=\"background-color: #5B9BD5; padding-left: 4px\">Fond sous le texte</div>"
                                  "<div style=\"transform: rotate(90deg)\">Tourné 90°</div><div style=\"transform: rotate(45deg)\">45°</div>",
            520, 270, 220, 130, nullptr},
           {"titres, citation, règle", "<h3>Titre</h3><blockquote>Une citation en retrait.</blockquote><hr>après la règle",
            20, 260, 220, 150, nullptr}});
  const std::string cellules = "<tr><th>Nom</th><th>Valeur</th></tr><tr><td>un</td><td>premier texte</td></tr>"
                               "<tr><td style=\"background-color: #6AA86A\">deux</td><td>second</td></tr>";
  planche("mise_en_page_tables", 760, 250,
          {{"naturelle", "<table border=\"1\">" + cellules + "</table>", 20, 30, 220, 200, nullptr},
           {"width 100 %", "<table border=\"1\" style=\"width: 100%\">" + cellules + "</table>", 270, 30, 220, 200, nullptr},
           {"resserrée", "<table border=\"1\"><caption>Légende</caption>" + cellules +
                             "<tr><td colspan=\"2\">une cellule sur deux colonnes</td></tr></table>",
            520, 30, 110, 200, nullptr}});
  planche("mise_en_page_champs", 760, 200,
          {{"champs", "Nom <input type=\"text\" value=\"Dupont\"> <input type=\"button\" value=\"Valider\"><br>"
                      "<input type=\"checkbox\" checked> coché <input type=\"radio\" checked> choisi "
                      "<input type=\"toggleswitch\" checked> bascule<br><input type=\"chips\" value=\"étiquette\"> "
                      "<select><option>premier choix</option></select>",
            20, 30, 340, 150, nullptr},
           {"cadre et légende", "<fieldset><legend>Options</legend><input type=\"checkbox\"> une option<br>"
                                "<textarea rows=\"2\">texte libre</textarea></fieldset>",
            400, 30, 340, 150, nullptr}});

  TShowSourceForm source;
  source.Memo()->DefinirTexte("<div style=\"margin: 4px\"><p class=\"titre\">Relais <b>connecté</b></p>"
                              "<foo id=\"x\">inconnu</foo><table><tr><td>a</td><td>b</td></tr></table><br/></div>");
  source.resize(ScaleToDPI(560), ScaleToDPI(380));
  Enregistrer("html", "source", Capturer(source));
}

// --- conteneurs: frames, panels, layout controls, flat buttons, title panels --------------
void PagesConteneurs()
{
  {
    TKVFrame frame;
    frame.resize(320, 120);
    frame.SetShowCaption("Administration Zororo MIRELTO");
    Enregistrer("conteneurs", "frame_libelle", Capturer(frame));
  }
  {
    // A frame smaller than its content: both bars, scrolled down by one wheel turn.
    TKVFrame frame;
    frame.resize(320, 160);
    auto* contenu = new TKVSkinPanel(&frame);
    contenu->SetBounds(10, 10, 420, 300);
    contenu->SetColor(CouleurFondSecondaire());
    contenu->SetCaption("Contenu 420 × 300");
    contenu->SetShowCaption(true);
    frame.SetDefilementMolette(true);
    frame.show();
    QApplication::processEvents();
    QWheelEvent roue(QPointF(50, 50), frame.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&frame, &roue);
    Enregistrer("conteneurs", "frame_defilement", Capturer(frame));
  }
  for (const bool voile : {false, true})
  {
    TKVSkinPanel panneau;
    panneau.resize(200, 100);
    panneau.SetCaption("Déposer un fichier");
    panneau.SetShowCaption(true);
    panneau.show();
    QTemporaryFile fichier;
    QMimeData donnees;
    if (voile && fichier.open())
    {
      donnees.setUrls({QUrl::fromLocalFile(fichier.fileName())});
      QDragEnterEvent entree(QPoint(5, 5), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&panneau, &entree);
      QDragMoveEvent survol(QPoint(9, 9), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&panneau, &survol);
    }
    Enregistrer("conteneurs", voile ? "panneau_voile" : "panneau", Capturer(panneau));
  }
  for (const bool chaud : {false, true})
  {
    TKVSkinPanel parent;
    parent.resize(200, 80);
    auto* gauche = new TKVSkinPanel(&parent);
    gauche->SetBounds(0, 0, 80, 80);
    gauche->SetAlign(alLeft);
    gauche->SetColor(CouleurFondSecondaire());
    auto* separateur = new TKVSplitter(&parent);
    separateur->SetBounds(80, 0, 8, 80);
    separateur->SetAlign(alLeft);
    parent.show();
    QCursor::setPos(chaud ? separateur->mapToGlobal(QPoint(4, 40)) : parent.mapToGlobal(QPoint(180, 40)));
    Enregistrer("conteneurs", chaud ? "splitter_chaud" : "splitter", Capturer(parent));
  }
  {
    TKVGridPanel grille;
    grille.resize(240, 100);
    grille.ColumnCollection() = {{ssPercent, 33}, {ssPercent, 33}, {ssPercent, 34}};
    grille.RowCollection() = {{ssPercent, 50}, {ssPercent, 50}};
    const int cellules[][4] = {{0, 0, 2, 1}, {2, 0, 1, 2}, {0, 1, 1, 1}, {1, 1, 1, 1}};
    for (const auto& c : cellules)
    {
      auto* b = new TKVFlatBoutonImage();
      b->SetPicto(0xF013, CouleurTexte(true));
      grille.AjouterControle(b, c[0], c[1], c[2], c[3]);
    }
    grille.SetDrawBorders(true);
    Enregistrer("conteneurs", "grille_bordures", Capturer(grille));
  }
  {
    // The six drawing states (columns) of the three faces (rows).
    TKVSkinForm forme;
    forme.SetColor(Fond());
    forme.resize(6 * 40 + 10, 3 * 40 + 10);
    forme.show();
    const TKVFlatBoutonImage::TypeFaceStyle faces[] = {TKVFlatBoutonImage::fsRect, TKVFlatBoutonImage::fsRoundRect,
                                                       TKVFlatBoutonImage::fsRounded};
    for (int ligne = 0; ligne < 3; ++ligne)
      for (int etat = 0; etat < NOMBRE_ETATS_FBI; ++etat)
      {
        auto* b = new TKVFlatBoutonImage(&forme);
        b->SetFaceStyle(faces[ligne]);
        if (ligne > 0) b->SetFaceColor(CouleursNeutres[4]);
        b->SetPicto(0xF013, CouleurTexte(true));
        b->SetGroupIndex(100 + ligne * 10 + etat);
        b->SetBounds(5 + etat * 40, 5 + ligne * 40, 34, 34);
        b->show();
        QEvent entree(QEvent::Enter);
        switch (static_cast<EnumFBITypeImage>(etat))
        {
          case FBITI_Disabled: b->setEnabled(false); break;
          case FBITI_Click:
          {
            QMouseEvent appui(QEvent::MouseButtonPress, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(b, &appui);
            break;
          }
          case FBITI_Down: b->SetDown(true); break;
          case FBITI_MouseOn: QApplication::sendEvent(b, &entree); break;
          case FBITI_DownMouseOn:
            b->SetDown(true);
            QApplication::sendEvent(b, &entree);
            break;
          default: break;
        }
      }
    Enregistrer("conteneurs", "boutons_plats", Capturer(forme));
  }
  {
    // The five title levels, with buttons and zones.
    TKVSkinForm forme;
    forme.SetColor(Fond());
    forme.resize(480, 5 * 34);
    forme.show();
    const TypeTitre niveaux[] = {TT_Principal, TT_Secondaire, TT_SecondaireSkin, TT_PiedDePage, TT_CommandesApplication};
    const char* noms[] = {"Principal", "Secondaire", "Secondaire à la couleur", "Pied de page", "Commandes"};
    for (int i = 0; i < 5; ++i)
    {
      auto* titre = new TKVPanelTitre(&forme);
      titre->SetNiveauTitre(niveaux[i]);
      titre->SetBounds(0, i * 34, 480, titre->height());
      titre->SetCaption(noms[i]);
      titre->SetBouton(TKVPanelTitre::btAide, true);
      titre->SetBouton(TKVPanelTitre::btConfiguration, true);
      if (i % 2 == 0) titre->SetBouton(TKVPanelTitre::btPleinEcran, true);
      auto* saisie = new QLineEdit(QStringLiteral("Rechercher"));
      saisie->resize(110, 18);
      titre->AjouterControle(saisie, 1, 4);
      auto* bouton = new TKVFlatBoutonImage();
      bouton->SetPicto(0xF067, CouleurTexte(true));
      bouton->resize(20, 20);
      titre->AjouterControle(bouton, 0, 4);
      titre->AjouterSeparateur(0);
      auto* autre = new TKVFlatBoutonImage();
      autre->SetPicto(0xF1F8, CouleurTexte(true));
      autre->resize(20, 20);
      titre->AjouterControle(autre, 0, 4);
      titre->show();
    }
    Enregistrer("conteneurs", "titres", Capturer(forme));
  }
}

// --- menus: the popup menu with pictograms --------------------------------------------------
void PagesMenus()
{
  TKVPopupMenu menu;
  TKVListeImages images;
  for (const TypeCodeChar code : {C_icon_check, C_icon_pencil, C_icon_trash, C_icon_print, C_icon_cog})
  {
    const auto bitmap = TKVPopupMenu::BitmapPictogrammeMenu(
        TypeInfoChar::CreateBasic(code, CouleurTexte(true), efsNormal, rGrand));
    images.Add(QPixmap::fromImage(bitmap->Image()));
  }
  menu.SetImages(&images);
  auto item = [&](const char* ACaption, std::int32_t AImage, TKVMenuItem* AParent = nullptr) {
    auto* i = new TKVMenuItem;
    i->SetCaption(ACaption);
    i->SetImageIndex(AImage);
    i->SetOnClick([](TKVMenuItem*) {});
    if (AParent)
      AParent->Add(i);
    else
      menu.Add(i);
    return i;
  };
  item("&Valider", 0);
  item("&Modifier", 1)->setEnabled(false);
  item("-", -1);
  item("Supprimer", 2);
  TKVMenuItem* plus = item("Plus", 4);
  item("Imprimer", 3, plus);
  item("Sans image", -1, plus);
  menu.PreparerImages();
  menu.setActiveAction(menu.Items(0));
  menu.popup(QPoint(0, 0));
  QApplication::processEvents();
  Enregistrer("menus", "popup", menu.grab().toImage());
  menu.hide();
}

// --- menus de configuration (begin): the configuration menu and the internal menu, open ---
void EnregistrerSousMenu(const char* ANom, TKVMenuItem& AMenu)
{
  QMenu* sousMenu = AMenu.menu();
  sousMenu->popup(QPoint(0, 0));
  QApplication::processEvents();
  Enregistrer("menus", ANom, sousMenu->grab().toImage());
  sousMenu->hide();
}

void PagesMenusConfiguration()
{
  {
    TypeParamGestionMenuConfiguration p;
    p.ConsoleEleve = false;
    p.AfficherAProposDeLaBase = true;
    p.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
    p.TesterPerformancesConnexion = [] {};
    p.MettreAJourFichierVacances = [] {};
    TGestionMenuConfiguration gestion(std::move(p));
    TKVMenuItem menu;
    menu.SetCaption("Configuration");
    gestion.SetMenu(&menu);
    TAction miseAJour("Rechercher une mise à jour ...");
    gestion.AjouterAction(SecteurConfigurationKovalin2, &miseAJour, aLaFin);
    EnregistrerSousMenu("configuration", menu);
  }
  {
    TKVMenuItem menu;
    menu.SetCaption("MenuKovalin");
    for (const char* caption : {"Options debug AdminServeur", "Options debug Serveur", "Explorer Options debug Serveur", "-",
                                "Déclencher une exception", "Déclencher une exception sur le service"})
    {
      auto* item = new TKVMenuItem;
      item->SetCaption(caption);
      menu.Add(item);
    }
    auto information =
      NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, FRANCE, SEN_Environnement);
    information->SetEnvironnementDeploiement(1);
    std::vector<std::unique_ptr<TActionMenuKovalin>> actions;
    actions.push_back(std::make_unique<TActionMenuKovalin>("Action fournie"));
    const bool avant = OptionsCommunProduits.VerifRegistreMenuKovalin;
    OptionsCommunProduits.VerifRegistreMenuKovalin = false;
    TMenuKovalin::Configurer(menu, information.get(), std::move(actions));
    OptionsCommunProduits.VerifRegistreMenuKovalin = avant;
    EnregistrerSousMenu("interne", menu);
  }
}

// --- droits (begin)
// The rights dialog of a URL reservation, caught once it runs, then cancelled.
void PagesDroitsSddl()
{
  TEditeurSddl::SetObservateurOuverture([](QDialog* ADialogue) {
    QTimer::singleShot(0, ADialogue, [ADialogue] {
      Enregistrer("configuration_hote", "droits", ADialogue->grab().toImage());
      ADialogue->reject();
    });
  });
  std::string sddl = "D:(A;;GX;;;BU)(D;;GA;;;S-1-5-21-1-2-3-1001)";
  TRef<TEditeurSddl> editeur = NouveauRef<TEditeurSddl>();
  editeur->Editer(nullptr, "http://+:8443/mirelto/", sddl,
                  {{{}, 0x20000000, "Écouter", 0}, {{}, 0x10000000, "Contrôle total", 0}});
  TEditeurSddl::SetObservateurOuverture(nullptr);
}
// --- droits (end)
// --- menus de configuration (end) ------------------------------------------------------------

// --- saisies: edits, the information tip, combo box, integer edit, gauge, labels -------------
// A gauge moved frame by frame.
class TJaugeGalerie : public TKVGaugeInfinie
{
public:
  using TKVGaugeInfinie::TKVGaugeInfinie;
  void Avancer(int AImages)
  {
    for (int i = 0; i < AImages; ++i) SurMinuterie(MINUTERIE_TRAIN);
  }
};

void PagesSaisies()
{
  {
    // The integer edit: a value (right-aligned) and the special text.
    QWidget forme;
    forme.resize(ScaleToDPI(140), ScaleToDPI(70));
    auto* valeur = new TKVEditEntier(&forme);
    valeur->setGeometry(ScaleToDPI(10), ScaleToDPI(10), ScaleToDPI(120), ScaleToDPI(22));
    valeur->SetBornes(true, -50, 100);
    valeur->SetValeur(-42);
    auto* special = new TKVEditEntier(&forme);
    special->setGeometry(ScaleToDPI(10), ScaleToDPI(40), ScaleToDPI(120), ScaleToDPI(22));
    special->AfficherTexteSpecial();
    Enregistrer("saisies", "edit_entier", Capturer(forme));
  }
  {
    // The five label styles; the link once under the mouse (underlined).
    QWidget forme;
    forme.resize(ScaleToDPI(260), ScaleToDPI(150));
    QPalette p = forme.palette();
    p.setColor(QPalette::Window, QColor::fromRgb(ColorToRGB(CouleurFondNeutre())));
    forme.setPalette(p);
    forme.setAutoFillBackground(true);
    const struct
    {
      TypeLblStyle Style;
      const char* Texte;
    } styles[] = {{lDefault, "Libellé ordinaire"},
                  {lHyperText, "Lien vers la documentation"},
                  {LMainInformation, "Information principale"},
                  {lDark, "Libellé sombre, opaque"},
                  {lWarning, "Attention : avertissement"}};
    int y = 8;
    for (const auto& s : styles)
    {
      auto* l = new TKVLabel(&forme);
      l->SetCaption(s.Texte);
      l->SetLblStyle(s.Style);
      l->move(ScaleToDPI(10), ScaleToDPI(y));
      y += 22;
    }
    auto* survole = new TKVLabel(&forme);
    survole->SetCaption("Lien sous la souris");
    survole->SetLblStyle(lHyperText);
    survole->move(ScaleToDPI(10), ScaleToDPI(y));
    QEnterEvent entree(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(survole, &entree);
    Enregistrer("saisies", "libelles", Capturer(forme));
  }
  {
    // The combo box closed with its default text, closed with a choice, and open (the list
    // is a window of its own: composed on the picture).
    QWidget forme;
    forme.resize(ScaleToDPI(330), ScaleToDPI(150));
    auto* vide = new TKVComboBox(&forme);
    vide->SetBounds(ScaleToDPI(10), ScaleToDPI(10), ScaleToDPI(140), 0);
    vide->addItems({QStringLiteral("Lundi"), QStringLiteral("Mardi")});
    vide->SetDefaultText("Choisir un jour");
    auto* choix = new TKVComboBox(&forme);
    choix->SetBounds(ScaleToDPI(10), ScaleToDPI(40), ScaleToDPI(140), 0);
    choix->addItems({QStringLiteral("Classe de seconde"), QStringLiteral("Classe de première, section scientifique"),
                     QStringLiteral("Terminale")});
    choix->setCurrentIndex(0);
    forme.show();
    QApplication::processEvents();
    Enregistrer("saisies", "combo_fermee", forme.grab().toImage());
    choix->showPopup();
    QApplication::processEvents();
    QImage image = forme.grab().toImage();
    {
      QWidget* liste = choix->view()->window();
      QPainter peintre(&image);
      peintre.drawImage(forme.mapFromGlobal(liste->pos()), liste->grab().toImage());
    }
    choix->hidePopup();
    forme.hide();
    Enregistrer("saisies", "combo_ouverte", image);
  }
  {
    // Three frames of the endless gauge, one above the other.
    QWidget forme;
    forme.resize(ScaleToDPI(220), ScaleToDPI(100));
    std::vector<TJaugeGalerie*> jauges;
    for (int i = 0; i < 3; ++i)
    {
      auto* j = new TJaugeGalerie(&forme);
      j->setGeometry(ScaleToDPI(10), ScaleToDPI(10 + 30 * i), ScaleToDPI(200), ScaleToDPI(20));
      jauges.push_back(j);
    }
    forme.show();
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i)
    {
      jauges[static_cast<std::size_t>(i)]->Demarrer();
      jauges[static_cast<std::size_t>(i)]->Avancer(ScaleToDPI(30 + 70 * i));
    }
    Enregistrer("saisies", "jauge_infinie", Capturer(forme));
  }
  {
    QWidget forme;
    forme.resize(ScaleToDPI(260), ScaleToDPI(130));
    QPalette p = forme.palette();
    p.setColor(QPalette::Window, QColor::fromRgb(ColorToRGB(CouleurFondNeutre())));
    forme.setPalette(p);
    forme.setAutoFillBackground(true);
    auto* vide = new TKVEdit(&forme);
    vide->SetBounds(ScaleToDPI(10), ScaleToDPI(10), ScaleToDPI(200), 0);
    vide->SetEmptyText("Rechercher un élève");
    auto* lecture = new TKVEdit(&forme);
    lecture->SetBounds(ScaleToDPI(10), ScaleToDPI(40), ScaleToDPI(200), 0);
    lecture->setText(QStringLiteral("Lecture seule"));
    lecture->SetReadOnly(true);
    auto* zone = new TKVEdit(&forme);
    zone->SetBounds(ScaleToDPI(10), ScaleToDPI(70), ScaleToDPI(200), 0);
    zone->setText(QStringLiteral("Avec zone"));
    zone->SetInfoZoneGlyphs(TexteCodeChar(C_icon_search), clNone);
    auto* epais = new TKVEdit(&forme);
    epais->SetBounds(ScaleToDPI(10), ScaleToDPI(100), ScaleToDPI(200), 0);
    epais->setText(QStringLiteral("Cadre épais"));
    epais->SetThickFrame(true);
    Enregistrer("saisies", "edits", Capturer(forme));
  }
  {
    // The tip is a window of its own: the form and the tip composed on one picture.
    QWidget forme;
    forme.resize(ScaleToDPI(420), ScaleToDPI(60));
    auto* edit = new TKVEdit(&forme);
    edit->SetBounds(ScaleToDPI(10), ScaleToDPI(25), ScaleToDPI(150), 0);
    edit->setText(QStringLiteral("Fixe"));
    edit->SetReadOnly(true);
    forme.show();
    forme.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    edit->AfficherInfo(LoadResString(KVComCtrls_RS_ReadOnly));
    QApplication::processEvents();
    QImage image = forme.grab().toImage();
    if (TInfoTipWindow* tip = edit->InfoTip())
    {
      QPainter peintre(&image);
      peintre.drawImage(forme.mapFromGlobal(tip->pos()), tip->grab().toImage());
    }
    forme.hide();
    Enregistrer("saisies", "edit_info", image);
  }
}

// --- formes: forms, dialogs, message boxes, wait windows and the standard controls ---------
// A form-help service that only names its helps.
class TServiceAideGalerie : public TObjetInterfacable, public virtual IMonsieurFiche
{
  KV_CLASSE(TServiceAideGalerie, TObjetInterfacable)
  KV_INTERFACES(IMonsieurFiche)
  TServiceAideGalerie() : TObjetInterfacable(true) {}
  std::int32_t Afficher(const std::string&) override { return 0; }
  std::string GetTitre(const std::string& ANom) override { return ANom; }
  std::int32_t AfficherMessage(const std::string&) override { return 0; }
  std::string GetTitreMessage(const std::string& ANom) override { return ANom; }
};
KV_CLASSE_IMPL(TServiceAideGalerie)

QLabel* TexteGalerie(const char* ATexte, int ALargeur, int AHauteur)
{
  auto* l = new QLabel(QString::fromUtf8(ATexte));
  l->setWordWrap(true);
  l->resize(ScaleToDPI(ALargeur), ScaleToDPI(AHauteur));
  return l;
}

void PagesFormes()
{
  {
    TKVSkinForm forme;
    forme.SetCaption("Fenêtre habillée");
    forme.SetShowCaption("Libellé central de la fenêtre");
    forme.resize(ScaleToDPI(320), ScaleToDPI(160));
    Enregistrer("formes", "fenetre_habillee", Capturer(forme));
  }
  const struct
  {
    const char* Nom;
    TKVBDBoutons Boutons;
  } rangees[] = {{"valider_annuler", {KVBOK, KVBCancel}},
                 {"oui_non", {KVBYes, KVBNo}},
                 {"tous", {KVBYes, KVBYesToAll, KVBNo, KVBNoToAll}},
                 {"fermer", {KVBFermer}},
                 {"donnees", {KVBVoirDonnees, KVBExtraireDonnees, KVBFermer}},
                 {"creer_interrompre", {KVBCreer, KVBInterrompre, KVBRetry}},
                 {"rapport", {KVBExporter, KVBRappErr, KVBSuppression}}};
  for (const auto& r : rangees)
  {
    QLabel* contenu = TexteGalerie("Contenu de la boîte de dialogue, placé au-dessus de ses boutons.", 300, 40);
    std::unique_ptr<TKVBoiteDeDialogueGenerale> d(
        TKVCustomForm::Creer<TKVBoiteDeDialogueGenerale>(nullptr, r.Boutons, std::string("Dialogue"), contenu));
    Enregistrer("formes", std::string("dialogue_") + r.Nom, Capturer(*d));
    d.reset();
    delete contenu;
  }
  {
    // The box gives its content back when freed.
    const std::unique_ptr<QLabel> contenu(TexteGalerie("La sauvegarde est terminée.", 300, 30));
    std::unique_ptr<TKVInformation> m(TKVCustomForm::Creer<TKVInformation>(nullptr, contenu.get()));
    Enregistrer("formes", "message_information", Capturer(*m));
  }
  {
    // The box gives its content back when freed.
    const std::unique_ptr<QLabel> contenu(TexteGalerie("Voulez-vous supprimer les 3 éléments choisis ?", 300, 30));
    std::unique_ptr<TKVConfirmation> m(
        TKVCustomForm::Creer<TKVConfirmation>(nullptr, TKVBDBoutons{KVBYes, KVBNo}, contenu.get()));
    Enregistrer("formes", "message_confirmation", Capturer(*m));
  }
  {
    // The box gives its content back when freed.
    const std::unique_ptr<QLabel> contenu(TexteGalerie("Choisissez d'abord le serveur à administrer dans la liste.", 300, 30));
    std::unique_ptr<TKVMrFiche> m(TKVCustomForm::Creer<TKVMrFiche>(nullptr, std::string("Assistant"), contenu.get()));
    Enregistrer("formes", "message_assistant", Capturer(*m));
  }
  {
    // With a help key and the form-help service: the band's help button.
    TRef<TServiceAideGalerie> service = NouveauRef<TServiceAideGalerie>();
    TSingletonDictionnaireExtensions::AjouterExtension(IMonsieurFiche::IID, static_cast<IMonsieurFiche*>(service.get()));
    const std::unique_ptr<QLabel> contenu(TexteGalerie("Le serveur ne répond plus.", 300, 30));
    std::unique_ptr<TKVInformation> m(TKVCustomForm::Creer<TKVInformation>(nullptr, contenu.get()));
    m->SetAide("AideServeur", nullptr);
    Enregistrer("formes", "message_aide", Capturer(*m));
    m.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IMonsieurFiche::IID);
  }
  {
    auto fabrique = NouveauRef<TFabriqueMerePatience>(false);
    TGUID cle{};
    cle.D1 = 1;
    fabrique->Instancier(cle, {KVPOAvecInterruption, KVPOInfoSecondaire, KVPOPourcentageProgression},
                         "Copie des journaux du serveur");
    TKVMerePatience* barre = fabrique->Fenetre(cle);
    barre->SetTexteInfo("Fichier 4 sur 10");
    barre->SetValeur(40);
    barre->Demarrer();
    QApplication::processEvents();
    Enregistrer("formes", "patience_barre", barre->grab().toImage());
    fabrique->Liberer(cle);
    cle.D1 = 2;
    fabrique->Instancier(cle, {KVPOInfinie, KVPOAvecInterruption}, "");
    TKVMerePatience* jauge = fabrique->Fenetre(cle);
    jauge->Demarrer();
    // The train enters from the left: let it run into the bar.
    QElapsedTimer course;
    course.start();
    while (course.elapsed() < 800) QApplication::processEvents(QEventLoop::AllEvents, 20);
    Enregistrer("formes", "patience_jauge", jauge->grab().toImage());
    fabrique->Liberer(cle);
  }
  {
    TKVSkinForm forme;
    AppliquerAspectStandard(&forme);
    forme.resize(ScaleToDPI(320), ScaleToDPI(210));
    const int m = ScaleToDPI(10);
    auto* valider = new TKVButton(&forme);
    valider->SetCaption("&Valider");
    valider->move(m, m);
    auto* long_ = new TKVButton(&forme);
    long_->SetCaption("Extraire les données concernées");
    long_->move(valider->x() + valider->width() + ScaleToDPI(6), m);
    auto* barreDefilement = new TKVScrollBar(Qt::Horizontal, &forme);
    barreDefilement->setRange(0, 100);
    barreDefilement->setValue(30);
    barreDefilement->setGeometry(m, ScaleToDPI(45), ScaleToDPI(300), ScaleToDPI(17));
    auto* progression = new TKVProgressBar(&forme);
    progression->setRange(0, 200);
    progression->setValue(50);
    progression->setGeometry(m, ScaleToDPI(75), ScaleToDPI(300), ScaleToDPI(20));
    auto* edition = new TKVPanelEdit(&forme);
    edition->SetCaption("Valeur en lecture seule");
    edition->setGeometry(m, ScaleToDPI(110), ScaleToDPI(300), ScaleToDPI(20));
    auto* inactif = new TKVPanelEdit(&forme);
    inactif->SetCaption("Valeur inactive");
    inactif->setEnabled(false);
    inactif->setGeometry(m, ScaleToDPI(140), ScaleToDPI(300), ScaleToDPI(20));
    auto* curseur = new TKVTrackBar(&forme);
    curseur->setRange(0, 10);
    curseur->setValue(4);
    curseur->setGeometry(m, ScaleToDPI(170), ScaleToDPI(300), ScaleToDPI(28));
    Enregistrer("formes", "controles_standard", Capturer(forme));
  }
}

// --- legendes: check boxes, radio buttons and group boxes with HTML captions, the hints ----

void PagesLegendesHtml()
{
  const int m = ScaleToDPI(10), pas = ScaleToDPI(24);
  {
    TKVSkinForm forme;
    AppliquerAspectStandard(&forme);
    forme.resize(ScaleToDPI(340), ScaleToDPI(170));
    auto ajouter = [&](int ARang, const std::string& ALegende, bool AHtml) {
      auto* c = new TKVCheckBox(&forme);
      c->move(m, m + ARang * pas);
      c->SetHTMLCaption(AHtml);
      c->SetCaption(ALegende);
      return c;
    };
    ajouter(0, "Non cochée", false);
    ajouter(1, "&Mémoriser le mot de passe", false)->SetChecked(true);
    auto* grise = ajouter(2, "Partielle (grise)", false);
    grise->SetAllowGrayed(true);
    grise->SetState(cbGrayed);
    auto* inactive = ajouter(3, "Inactive, cochée", false);
    inactive->SetChecked(true);
    inactive->setEnabled(false);
    ajouter(4, "Lire <b>les conditions</b> sur <a href=\"https://exemple.fr\">le site</a>", true)->SetChecked(true);
    auto* droite = ajouter(5, "Boîte à droite", false);
    droite->SetAlignment(taLeftJustify);
    Enregistrer("legendes", "cases_a_cocher", Capturer(forme));
  }
  {
    TKVSkinForm forme;
    AppliquerAspectStandard(&forme);
    forme.resize(ScaleToDPI(340), ScaleToDPI(150));
    auto ajouter = [&](int ARang, const std::string& ALegende, bool AHtml, int AGroupe) {
      auto* r = new TKVRadioButton(&forme);
      r->move(m, m + ARang * pas);
      r->SetGroupeIndex(AGroupe);
      r->SetHTMLCaption(AHtml);
      r->SetCaption(ALegende);
      return r;
    };
    ajouter(0, "&Quotidien", false, 0);
    ajouter(1, "Hebdomadaire", false, 0)->SetChecked(true);
    ajouter(2, "<span style=\"color: #DC001E\">Jamais </span><i>(déconseillé)</i>", true, 0);
    auto* inactif = ajouter(3, "Autre groupe, inactif", false, 1);
    inactif->SetChecked(true);
    inactif->setEnabled(false);
    ajouter(4, "Autre groupe", false, 1);
    Enregistrer("legendes", "boutons_radio", Capturer(forme));
  }
  {
    // A plain hint wrapped at its width and an HTML one (the title panel's).
    QWidget forme;
    TKVHintCommun bulle;
    const std::string textes[] = {
        "Les sauvegardes sont faites chaque nuit sur le serveur principal ; une copie est gardée trente jours "
        "avant d'être effacée.",
        MakeKovalinHtml("<div style=\"font-weight: bold\">Paramètres de sécurité du serveur principal</div>"
                        "<div>Modifiés le <i>12 mars</i> par <span style=\"color: #1452D2\">l'administrateur</span></div>",
                        0)};
    const char* noms[] = {"bulle_simple", "bulle_html"};
    for (int i = 0; i < 2; ++i)
    {
      const TRect r = bulle.CalcHintRect(ScaleToDPI(1000), textes[i], &forme);
      bulle.setGeometry(0, 0, r.Width(), r.Height());
      Enregistrer("legendes", noms[i], Capturer(bulle));
    }
  }
  {
    TKVSkinForm forme;
    AppliquerAspectStandard(&forme);
    forme.resize(ScaleToDPI(390), ScaleToDPI(215));
    auto* groupe = new TKVGroupBox(&forme);
    groupe->SetCaption("Connexion");
    groupe->setGeometry(m, m, ScaleToDPI(180), ScaleToDPI(100));
    auto* c1 = new TKVCheckBox(groupe);
    c1->SetCaption("Chiffrer les échanges");
    c1->SetChecked(true);
    c1->SetAlign(alTop);
    auto* c2 = new TKVCheckBox(groupe);
    c2->SetCaption("Garder la session ouverte");
    c2->move(0, ScaleToDPI(80));
    c2->SetAlign(alTop);
    groupe->AjusterHauteur();
    auto* titreCoche = new TKVCheckBoxGroupBox(&forme);
    titreCoche->setGeometry(ScaleToDPI(200), m, ScaleToDPI(180), ScaleToDPI(100));
    titreCoche->SetCaption("Mises à jour auto&matiques");
    titreCoche->SetCBCheckedSansClic(true);
    auto* r1 = new TKVRadioButton(titreCoche);
    r1->SetCaption("La nuit");
    r1->SetChecked(true);
    r1->SetAlign(alTop);
    auto* r2 = new TKVRadioButton(titreCoche);
    r2->SetCaption("Au démarrage");
    r2->move(0, ScaleToDPI(80));
    r2->SetAlign(alTop);
    titreCoche->AjusterHauteur();
    auto* sansTitre = new TKVGroupBox(&forme);
    sansTitre->setGeometry(m, ScaleToDPI(130), ScaleToDPI(180), ScaleToDPI(50));
    auto* c3 = new TKVCheckBox(sansTitre);
    c3->SetCaption("Sans légende ni ligne de titre");
    c3->SetAlign(alTop);
    auto* inactif = new TKVCheckBoxGroupBox(&forme);
    inactif->setGeometry(ScaleToDPI(200), ScaleToDPI(130), ScaleToDPI(180), ScaleToDPI(60));
    inactif->SetCaption("Groupe inactif");
    auto* c4 = new TKVCheckBox(inactif);
    c4->SetCaption("Option du groupe");
    c4->SetAlign(alTop);
    inactif->setEnabled(false);
    Enregistrer("legendes", "boites_de_groupe", Capturer(forme));
  }
}

// --- fenetre: the main window --------------------------------------------------------------
void PagesFenetre()
{
  TFormePrincipaleConsole forme;
  AppliquerAspectStandard(&forme);
  forme.SetCaption("Administration Zororo MIRELTO");
  forme.resize(ScaleToDPI(1024) / 2, ScaleToDPI(700) / 2);
  Enregistrer("fenetre", "principale", Capturer(forme));
}

// --- fenetre_admin (begin): the administration window with its server bar, tabs, banner and
// lock picture, on stand-in servers -----------------------------------------------------
namespace galerie_fenetre_admin
{
class TVerrou : public TObjetInterfacable, public virtual IVerrouillageAdministrationAuthentification
{
  KV_INTERFACES(IVerrouillageAdministrationAuthentification)
public:
  using Heritee = TObjetInterfacable;
  TVerrou() : TObjetInterfacable(true) {}
  bool EstVerrouille() override { return Verrou; }
  void SetVerrouille(bool AVerrou) override { Verrou = AVerrou; }
  void VerrouillerTout() override { Verrou = true; }
  void AppliquerEtat(bool AVerrou) override { Verrou = AVerrou; }
  std::int32_t GetDelaiVerrouillage() override { return 180; }
  void SetDelaiVerrouillage(std::int32_t) override {}
  void ActiverControleActivite(bool) override {}
  TDateTime GetEcheanceVerrouillage() override { return 0; }
  void InitialiserBouton(TKVFlatBoutonImage*) override {}
  void ActualiserBouton(TKVFlatBoutonImage*) override {}
  TNotificationsChangementVerrouillageIU& GetNotificationsChangement() override { return Notifications; }
  bool Verrou = false;
  TNotificationsChangementVerrouillageIU Notifications;
};

// A screen: a frame with a caption in its middle, smaller than the area (no scroll bars).
class TInstanciateurEcran : public TInstanciateurFrameAS
{
public:
  using TInstanciateurFrameAS::TInstanciateurFrameAS;
  TKVSkinFrame* Instancier(QWidget* AOwner) override
  {
    auto* f = new TKVSkinFrame(AOwner);
    f->SetShowCaption("Écran du relais");
    f->resize(320, 240);
    return f;
  }
};

class TServeur : public TGestionServeurAdministreSignale
{
public:
  TServeur(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements,
           IInformationApplication* AConsole)
      : TGestionServeurAdministreSignale(nullptr, "", AVerrou, ATraitements, AConsole, nullptr, "IconeZororo", "IconeZororo64",
                                         GAI_Zororo, nullptr, nullptr)
  {
  }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override
  {
    auto c = std::make_unique<TCollectionAffichage>();
    for (const char* nom : {"Utilisateurs connectés", "Publication", "Journal"})
    {
      auto* o = new TOngletAS(c.get(), nom, this);
      o->SetCaption(nom);
      o->SetInstanciateur(NouveauRef<TInstanciateurEcran>(this).get());
    }
    return c;
  }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}
  bool Deverrouiller() override { return true; }
  bool EstAccessible() override { return true; }
  std::uint8_t GetEtat() override { return ESA_EnService; }
  std::string GetLibelleActionServiceWindows(std::uint8_t) override { return {}; }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
};

class TGestion : public TObjetInterfacable, public virtual IGestionServeursAdministres
{
  KV_INTERFACES(IGestionServeursAdministres)
public:
  using Heritee = TObjetInterfacable;
  TGestion() : TObjetInterfacable(true), Abonnes(CreerInvocateurMultiple(TypeInfo<IAbonneGestionServeursAdministres>(), geiAbandonner)) {}
  TRef<IInvocateurMultiple> GetAbonnes() override { return Abonnes; }
  std::vector<TGestionServeurAdministreSignale*> GetServeurs() override
  {
    std::vector<TGestionServeurAdministreSignale*> r;
    for (auto& s : Serveurs) r.push_back(s.get());
    return r;
  }
  bool ServeurExiste(const std::string& AId) override { return GetServeur(AId) != nullptr; }
  TGestionServeurAdministreSignale* GetServeur(const std::string& AId) override
  {
    for (auto& s : Serveurs)
      if (s->Identifiant() == AId) return s.get();
    return nullptr;
  }
  void Demarrer(TEntiteAdministrable*) override {}
  void Arreter() override {}
  void SupprimerServeur(TGestionServeurAdministreSignale*, bool) override {}
  void DemarrerServeurLocal(const std::string&) override {}
  bool AjoutServeurPossible() override { return true; }
  std::string GetTitreMenuAjoutServeur() override { return "Ajouter un relais ..."; }
  std::string GetCheminExecutableCompatible() override { return {}; }
  std::uint8_t GetEtatServeur(const std::string&) override { return ESA_EnService; }
  TEntiteAdministrable* GetEntiteInstanciateurServeurs() override { return nullptr; }
  std::vector<TRef<TServeur>> Serveurs;
  TRef<TObjInvocateurMultipleInterface> Abonnes;
};
}  // namespace galerie_fenetre_admin

void PagesFenetreAdmin()
{
  using namespace galerie_fenetre_admin;
  TRef<TGestionTraitementDiffere> traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<TVerrou> verrou = NouveauRef<TVerrou>();
  TRef<TGestion> gestion = NouveauRef<TGestion>();
  TRef<IInformationApplication> console = CreerInformationApplicationConsole();
  for (const char* nom : {"Collège Jean Moulin", "lycée Victor Hugo"})
  {
    auto s = NouveauRef<TServeur>(verrou.get(), traitements.get(), console.get());
    s->SetIdentifiant(nom);
    s->SetNomDescriptif(nom, "Relais de l'établissement");
    gestion->Serveurs.push_back(s);
  }
  TComposantsFormePrincipaleAdminServeur& c = TFormePrincipaleAdminServeur::ComposantsACreer();
  c.TraitementsDifferes = traitements;
  c.Verrouillage = verrou;
  c.GestionServeurs = gestion;
  c.Information = console;
  {
    auto forme = std::make_unique<TFormePrincipaleAdminServeur>();
    forme->TerminerCreation();
    c = TComposantsFormePrincipaleAdminServeur{};
    AppliquerAspectStandard(forme.get());
    TypeParametresPersonnalisationFenetre p;
    p.NomImageVerrouillage = "IconeZororo64";
    p.EtirerImageVerrouillage = true;
    p.CouleurFond = Fond();
    p.JeuCouleurs = JeuCouleursIdentite;
    forme->InitialiserPersonnalisation(p);
    forme->resize(ScaleToDPI(1024), ScaleToDPI(700));
    forme->show();
    QApplication::processEvents();
    TServeur* premier = gestion->Serveurs.front().get();
    forme->SurChangementServeurActif(forme->EntiteCourante(), premier, false);
    premier->Verrouiller(false);
    forme->AfficherEcran(dynamic_cast<TAffichageAS*>(premier->CollectionAffichage()->ObjetAffichageCourant()));
    Enregistrer("fenetre_admin", "serveurs_onglets", Capturer(*forme));
    verrou->Verrou = true;
    forme->show();
    forme->AppliquerEtatVerrouillage();
    Enregistrer("fenetre_admin", "verrouillage", Capturer(*forme));
    verrou->Verrou = false;
  }
  traitements->Vider();
}
// --- fenetre_admin (end)

// --- pictogrammes: the pictogram font's glyphs, the superpositions, state backgrounds ------
void PagesPictogrammes()
{
  const TColor encre = CouleurTexte(true);
  // Every glyph with its name (without the common prefix "C_icon_").
  const auto glyphes = GlyphesPictogramme();
  constexpr int COLONNES = 12, LARGEUR = 112, HAUTEUR = 54;
  const int lignes = (static_cast<int>(glyphes.size()) + COLONNES - 1) / COLONNES;
  Enregistrer("pictogrammes", "glyphes", Zone(COLONNES * LARGEUR, lignes * HAUTEUR, true, [&](TCanvas& C) {
    for (std::size_t i = 0; i < glyphes.size(); ++i)
    {
      const int x = static_cast<int>(i % COLONNES) * LARGEUR, y = static_cast<int>(i / COLONNES) * HAUTEUR;
      DrawVantorFontChar(C, Rect(x + 40, y + 4, x + 72, y + 36),
                         TypeInfoChar::CreateBasic(glyphes[i].Code, encre, efsNormal, rNormal), 2, 2, clNone);
      TRect r = Rect(x + 2, y + 38, x + LARGEUR - 2, y + HAUTEUR);
      C.Font().SetName("Arial");
      C.Font().SetHeight(-9);
      C.Font().SetColor(encre);
      C.Brush().Style = bsClear;
      C.DrawText(std::string(glyphes[i].Nom.substr(7)), r, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
  }));

  // The 56 superposition kinds in the three states, each kind named; its colour of its own or none.
  constexpr int PAR_LIGNE = 8, CASE = 100;
  const char* nomsEtats[] = {"normal", "désactivé", "enfoncé"};
  const int lignesEtat = (NOMBRE_SUPERPOSITIONS + PAR_LIGNE - 1) / PAR_LIGNE;
  Enregistrer("pictogrammes", "superpositions",
              Zone(PAR_LIGNE * CASE, 3 * (lignesEtat * CASE + 20), true, [&](TCanvas& C) {
                for (int e = 0; e < 3; ++e)
                {
                  const int haut = e * (lignesEtat * CASE + 20);
                  Libelle(C, 4, haut + 4, nomsEtats[e]);
                  for (int k = 0; k < NOMBRE_SUPERPOSITIONS; ++k)
                  {
                    const int x = (k % PAR_LIGNE) * CASE, y = haut + 20 + (k / PAR_LIGNE) * CASE;
                    const auto kind = static_cast<TypeVantorFontSuperposition>(k);
                    TypeInfoChar info = TypeInfoChar::CreateFull(C_icon_user, kind, SUP_VALIGN_BAS, fcNone,
                                                                 static_cast<TypeVantorFontState>(e));
                    info.FontColor = encre;
                    if (e == 2) info.BkgColor = CouleurHex(0x6B6E77);
                    DrawVantorFontChar(C, Rect(x + 26, y + 2, x + 74, y + 50), info, 2, 2, clNone);
                    Libelle(C, x + 4, y + 56, NomValeurEnum(kind));
                  }
                }
              }));

  // The six button states: framed backgrounds, then their colours with a caption.
  const char* nomsFbi[] = {"normal", "désactivé", "clic", "enfoncé", "survol", "enfoncé survolé"};
  Enregistrer("pictogrammes", "fonds_etats", Zone(6 * 110, 96, true, [&](TCanvas& C) {
    for (int i = 0; i < NOMBRE_ETATS_FBI; ++i)
    {
      const auto etat = static_cast<EnumFBITypeImage>(i);
      TCanvasHelper::DessinerFondEtat(C, Rect(i * 110 + 5, 4, i * 110 + 105, 40), etat, true, clNone);
      const TRect r = AppliquerCouleursEtat(C, Rect(i * 110 + 5, 46, i * 110 + 105, 76), etat, true, clNone, clNone,
                                            clNone);
      C.Font().SetName("Arial");
      C.Font().SetHeight(-11);
      DessinerTexteRect(C, r, nomsFbi[i], DT_CENTER | DT_VCENTER);
      Libelle(C, i * 110 + 8, 80, nomsFbi[i]);
    }
  }));

  // The strip shown for a button whose strip resource cannot be loaded, and the pictures of the resources.
  TKVPngImage bande;
  TGestionPngImage::GenericPngLoadFromRessError(&bande, 24);
  const char* images[] = {"CocheVerte", "CocheGrise", "CocheCroixRouge", "CocheCroixGrise", "cocheskinee",
                          "CocheAbsencePersonnalisee", "PaletteDesCouleurs", "DeployerPourBandeau",
                          "LogoKovalinFairePatienter", "ImageJaugeInfinie"};
  Enregistrer("pictogrammes", "images", Zone(560, 130, true, [&](TCanvas& C) {
    Libelle(C, 4, 2, "bande de remplacement");
    bande.Draw(C, Rect(4, 18, 4 + bande.Width(), 18 + bande.Height()));
    int x = 4;
    for (const char* nom : images)
    {
      const auto png = ChargerPngRessource(nom);
      png->Draw(C, Rect(x, 56, x + png->Width(), 56 + png->Height()));
      x += png->Width() + 10;
    }
  }));
}

// The list grid (its cells are not painted yet): the column-sizing and row-sizing feedback.
void PagesListes()
{
  TKovalinListe grille;
  grille.SetRowCount(8);
  grille.resize(ScaleToDPI(360), grille.RowCount() * grille.DefaultRowHeight());
  grille.show();
  QApplication::processEvents();
  const TRect col = grille.CellRect(2, 1, false);
  grille.MontrerTailleColonne(2, col.Right + ScaleToDPI(30));
  Enregistrer("listes", "taille_colonne", grille.grab().toImage());
  grille.MontrerTailleLigne(grille.CellRect(1, 3, false).Bottom);
  Enregistrer("listes", "taille_ligne", grille.grab().toImage());
  grille.hide();

  // Title cells of a grid in its container: text titles (the short one where the long
  // one does not fit) and a pictogram title.
  TKVCustomSkinListe conteneur;
  TKovalinListe& g = conteneur.Grille();
  g.AjouterColonne(std::make_unique<TInfoColonne>("nom", "Nom", "Nom de l'élève", 150, "", false, nullptr));
  g.AjouterColonne(std::make_unique<TInfoColonne>("classe", "Cl.", "Classe de l'élève", 40, "", false, nullptr));
  auto etat = std::make_unique<TInfoColonne>("etat", "", "", 36, "", false, nullptr);
  etat->SetVantorFont(TypeInfoChar::CreateBasic(C_icon_check, clNone, efsNormal, rGrand));
  g.AjouterColonne(std::move(etat));
  g.AjouterColonne(std::make_unique<TInfoColonne>("note", "Note", "Note", 80, "", false, nullptr));
  g.SetRowCount(4);
  g.ReinitialiserPosition();  // no fixed column: the first column on the left
  conteneur.resize(ScaleToDPI(320), g.RowCount() * g.DefaultRowHeight());
  conteneur.show();
  QApplication::processEvents();
  Enregistrer("listes", "titres", conteneur.grab().toImage());
  conteneur.hide();
}

// --- listes/exemple: the sample list painted by the grid's paint cycle ----------------------
using exemples::TColonneExemple;
using exemples::TTableExemple;

// Title row, creation line, level column, alternate rows, a selected line, a read-only
// column, HTML, check and pictogram cells; enabled then disabled, then hovered with Ctrl.
void PagesListeExemple()
{
  exemples::TContenuExemple contenu;
  contenu.Noms = {"Ana Durand", "Léo Martin", "Inès Petit", "Hugo Roux"};
  contenu.Classes = {"6e A", "5e B", "4e A", "3e C"};
  contenu.Html = "<b>Très</b> bien";
  contenu.CochesAlternees = true;
  exemples::TListeExemple l(contenu, ScaleToDPI(12));
  TKovalinListe& g = l.G();
  Enregistrer("listes", "exemple", g.grab().toImage());
  // Hovered with Ctrl over a cell of line 2.
  const TRect c = g.CellRect(3, 3, true);
  const QPoint p((c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2);
  QMouseEvent survol(QEvent::MouseMove, QPointF(p), g.mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                     Qt::ControlModifier);
  QApplication::sendEvent(&g, &survol);
  Enregistrer("listes", "exemple_croix", g.grab().toImage());
  g.RafraichirAffichage();
  g.setEnabled(false);
  Enregistrer("listes", "exemple_inactive", g.grab().toImage());
  l.Fenetre.hide();
}

// --- listes/panneau_recherche, listes/menu_tri: the search hiding rows, the sort menu ------------
void PagesListesPanneauRechercheEtTri()
{
  const char* const noms[] = {"Ana Durand", "Léo Martin", "Inès Petit", "Hugo Roux", "Léa Moreau", "Paul Roussel"};
  QWidget fenetre;
  auto* liste = new TKVCustomSkinListe(&fenetre);
  TKovalinListe& g = liste->Grille();
  TTableExemple table;
  table.DefinirChampsArbre("", "", "", "ValeurTri", "");
  std::vector<std::uint32_t> numeros;
  auto rang = [&numeros](std::uint32_t N) {
    return static_cast<std::size_t>(std::find(numeros.begin(), numeros.end(), N) - numeros.begin()) % 6;
  };
  g.AjouterColonne(std::make_unique<TColonneExemple>("nom", "Nom", 130, [&](std::uint32_t N, TypeInfosCell& C) {
    C = TypeInfosCell::CreateStd(noms[rang(N)], taLeftJustify, "");
    return true;
  }));
  g.AjouterColonne(std::make_unique<TColonneExemple>("classe", "Classe", 70, [&](std::uint32_t N, TypeInfosCell& C) {
    C = TypeInfosCell::CreateStd(rang(N) % 2 == 0 ? "6e A" : "5e B", taLeftJustify, "");
    return true;
  }));
  g.SetFixedCols(0);
  g.SetDefaultRowHeight(g.ExtentZero().cy + 2 * g.Echelle(3));
  for (std::int32_t i = 1; i <= 6; ++i)
  {
    exemples::TLigneExemple l;
    l.ValeurTri = i;
    numeros.push_back(table.Ajouter(l));
  }
  g.LierInterfaceur(table.Interfaceur());
  g.SetRowCount(6 + g.FixedRows());
  g.ReinitialiserPosition();
  liste->SetAvecBouton(bRecherche, true);
  liste->SetNombreTris(2);
  liste->SetColonneTri(1, "nom");
  liste->SetColonneTri(2, "classe");
  const std::int32_t largeur = ScaleToDPI(300), hauteur = 8 * g.DefaultRowHeight() + ScaleToDPI(30);
  fenetre.resize(largeur, hauteur);
  liste->setGeometry(0, 0, largeur, hauteur);
  fenetre.show();
  QApplication::processEvents();
  liste->Disposer();
  liste->OuvrirRecherche();
  // The search runs from a posted message once the text changed.
  liste->EditRecherche()->setText(QStringLiteral("le"));
  for (std::int32_t i = 0; i < 5; ++i) QApplication::processEvents();
  Enregistrer("listes", "panneau_recherche", liste->grab().toImage());
  // The vertical bar while the search shows: its search button down.
  Enregistrer("listes", "barre_v_recherche_ouverte", liste->AscenseurV()->grab().toImage());
  liste->FermerRecherche(true);
  // The menu of two keys, as a title click opens it.
  TKVPopupMenu* menu = liste->MenuTri();
  menu->PreparerImages();
  menu->adjustSize();
  Enregistrer("listes", "menu_tri", menu->grab().toImage());
  fenetre.hide();
  g.DelierInterfaceur();
}

// --- listes/recherche_tapee: a typed search under way over a list sorted by name ----------
void PagesListesRechercheTapee()
{
  const char* const noms[] = {"Adam", "Agathe", "Bastien", "Camille", "Chloé", "Élise", "Emma", "Enzo", "Hugo",
                              "Inès", "Jade", "Léa", "Léon", "Léonie", "Lina", "Louis", "Manon", "Nathan",
                              "Noé", "Paul", "Rose", "Sacha", "Tom", "Zoé"};
  QWidget fenetre;
  auto* liste = new TKVCustomSkinListe(&fenetre);
  TKovalinListe& g = liste->Grille();
  TTableExemple table;
  const std::vector<std::uint32_t> numeros = table.Remplir(24, 0);
  auto rang = [&numeros](std::uint32_t N) {
    return static_cast<std::size_t>(std::find(numeros.begin(), numeros.end(), N) - numeros.begin());
  };
  g.AjouterColonne(std::make_unique<TColonneExemple>("prenom", "Prénom", 110, [&](std::uint32_t N, TypeInfosCell& C) {
    C = TypeInfosCell::CreateStd(noms[rang(N)], taLeftJustify, "");
    return true;
  }));
  g.AjouterColonne(std::make_unique<TColonneExemple>("classe", "Classe", 60, [&](std::uint32_t N, TypeInfosCell& C) {
    C = TypeInfosCell::CreateStd(rang(N) % 2 ? "5e B" : "6e A", taLeftJustify, "");
    return true;
  }));
  g.SetFixedRows(1);
  g.SetFixedCols(0);
  g.SetDefaultRowHeight(g.ExtentZero().cy + 2 * g.Echelle(3));
  g.LierInterfaceur(table.Interfaceur());
  g.SetRowCount(24 + g.FixedRows());
  g.ReinitialiserPosition();
  liste->SetNombreTris(1);
  liste->SetColonneTri(1, "prenom");
  const std::int32_t largeur = g.ColWidth(0) + g.ColWidth(1) + 3 + ScaleToDPI(12);
  const std::int32_t hauteur = 9 * (g.DefaultRowHeight() + 1);
  fenetre.resize(largeur, hauteur);
  liste->setGeometry(0, 0, largeur, hauteur);
  fenetre.show();
  QApplication::processEvents();
  // "le" reaches Léa (accents ignored) below the first page: the frame shows arrows both ways.
  g.SetTopRow(1);
  for (const char c : std::string("le"))
  {
    char16_t k = static_cast<char16_t>(c);
    g.KeyPress(k, Qt::NoModifier);
  }
  QApplication::processEvents();
  Enregistrer("listes", "recherche_tapee", g.grab().toImage());
  g.AnnulerRecherche();
  fenetre.hide();
  g.DelierInterfaceur();
}

// --- listes: the cell paint procedures, one kind of cell per row ----------------------
void PagesListesCellules()
{
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  TKovalinListe g;
  const int etiquette = ScaleToDPI(110), cellule = ScaleToDPI(150), pas = ScaleToDPI(4);
  const int h = g.DefaultRowHeight() + 2;
  const int largeur = etiquette + 3 * (cellule + pas) + pas;
  const int lignes = 15;
  g.resize(largeur, lignes * (h + pas) + 2 * pas);
  auto ligneEn = [&](int AIndex) { return pas + AIndex * (h + pas); };
  auto colonne = [&](int AColonne, int AHaut) {
    const int x = etiquette + AColonne * (cellule + pas);
    return Rect(x, AHaut, x + cellule, AHaut + h);
  };
  // First the rows with the search words (a cycle takes them), kept; then the others.
  g.SetRecherche(true, "eleve");
  g.Paint();
  {
    TBitmap& b = g.BitmapHorsEcran();
    TCanvas& c = g.GetCanvasCourant();
    c.Brush() = TBrush{Fond(), bsSolid};
    c.FillRect(Rect(0, 0, b.Width(), b.Height()));
    g.PreparerPoliceCellule();
    const TListORBDrawState rien{};
    int r = ligneEn(1);
    Libelle(c, pas, r + 2, "recherche");
    g.PreparerPoliceCellule();
    g.DrawStdCell(colonne(0, r), "Un élève de 6e", rien);
    g.DrawStdCell(colonne(1, r), "Élève, élève, élève, élève", rien);
    g.DrawStdCell(colonne(2, r), "ELEVE à droite", TListORBDrawState{gdAlternate2}, taRightJustify);
    r = ligneEn(13);
    Libelle(c, pas, r + 2, "multiligne");
    g.PreparerPoliceCellule();
    g.DrawStdCell(Rect(colonne(0, r).Left, r, colonne(0, r).Right, r + 2 * h), "Un texte qui passe à la ligne suivante",
                  rien);
    g.DrawStdCell(Rect(colonne(1, r).Left, r, colonne(1, r).Right, r + 2 * h), "Une autre élève, sur deux lignes", rien);
  }
  TBitmap recherche(g.BitmapHorsEcran().Width(), g.BitmapHorsEcran().Height(), g.BitmapHorsEcran().DevicePixelRatio());
  recherche.Image() = g.BitmapHorsEcran().Image().copy();
  g.SetRecherche(false, "");
  g.Paint();
  TBitmap& b = g.BitmapHorsEcran();
  TCanvas& c = g.GetCanvasCourant();
  c.Draw(0, 0, recherche);
  int y = pas;
  auto ligne = [&](const char* ANom) {
    if (y == ligneEn(1)) y += h + pas;  // the search row, drawn already
    Libelle(c, pas, y + 2, ANom);
    g.PreparerPoliceCellule();
    const int haut = y;
    y += h + pas;
    return haut;
  };
  const TListORBDrawState rien{}, choisie{gdSelected}, lecture{gdNotEditable};
  int r = ligne("texte");
  g.DrawStdCell(colonne(0, r), "Texte ordinaire", rien);
  g.DrawStdCell(colonne(1, r), "Lecture seule", lecture);
  g.DrawStdCell(colonne(2, r), "Ligne choisie", choisie);
  r = ligne("fixe, ombrée");
  g.DrawFixedCell(colonne(0, r), "Fixe modifiable", rien);
  g.DrawFixedCell(colonne(1, r), "Fixe en lecture", lecture);
  g.DrawShadeCell(colonne(2, r), "Ombrée", rien);
  r = ligne("regroupement");
  for (int n = 1; n <= 3; ++n) g.DrawStdCumul(colonne(n - 1, r), "Niveau " + std::to_string(n) + " sur 4", rien, n, 4);
  r = ligne("total");
  g.DrawTotalCell(colonne(0, r), "1 234", rien, taRightJustify, tsDarkTotal);
  g.DrawTotalCell(colonne(1, r), "56,7", TListORBDrawState{gdAlternate2}, taRightJustify, tsLightTotal);
  g.DrawEditableTotalCell(colonne(2, r), "89", rien, taRightJustify, tsAverage);
  r = ligne("titres");
  g.DrawTitleExt(colonne(0, r), "Titre encadré", CouleurRouge(false));
  g.DrawTitle(colonne(1, r), "Titre long de la colonne", "Court");
  g.DrawTitle(colonne(2, r), "Titre", "");
  r = ligne("HTML");
  g.DrawStdHTML(colonne(0, r), "<b>Bien </b><i>vu</i>", rien);
  THtmlDocument document;
  document.SetHTMLString("<span>Note :</span> <b>14</b>");
  document.PrepareDocument();
  THtmlContent* note = nullptr;
  for (THtmlContent* n : document.FlatChildNodes())
    if (n != &document && THtmlDocument::GetNodeText(n) == "14" && !n->ChildNodes().empty()) note = n;
  g.DrawStdHTMLCache(colonne(1, r), &document, choisie, note);
  g.DrawStdHTML(colonne(2, r), "<font color=\"#DC001E\">Rouge</font> et noir", choisie);
  r = ligne("image et texte");
  TGraphic* verte = TPeintureCellules::ImageDuCache("CocheVerte");
  g.DrawPicCell(colonne(0, r), verte, rien, taLeftJustify, taVerticalCenter, "À gauche");
  g.DrawPicCell(colonne(1, r), verte, rien, taCenter, taVerticalCenter, "Centrée", taRightJustify);
  g.DrawPicCell(colonne(2, r), verte, rien, taRightJustify, taVerticalCenter, "À droite");
  r = ligne("pictogramme");
  TypeInfoChar picto = TypeInfoChar::CreateBasic(C_icon_check, clNone, efsNormal, rGrand);
  g.DrawVantorFontCell(colonne(0, r), picto, rien, taLeftJustify, taVerticalCenter, "Présent");
  TypeInfoChar rouge = TypeInfoChar::CreateBasic(C_icon_check, CouleurRouge(false), efsNormal, rGrand);
  g.DrawVantorFontCell(colonne(1, r), rouge, choisie, taCenter, taVerticalCenter);
  g.FillStdCell(colonne(2, r), rien);
  g.DrawShapeText(colonne(2, r), "6e", csRoundRect, TCtrlColors::CreateMulti(clWhite, RGB(0x1E, 0x78, 0xD2), RGB(0x1E, 0x78, 0xD2)),
                  sRemplie, pLisere, taLeftJustify, taVerticalCenter);
  r = ligne("coches");
  const TypeCocheSelec coches[] = {csCocheVerteAvecCadre, csCocheGriseAvecCadre, csCocheVideAvecCadre,
                                   csCocheVerteInactiveAvecCadre, csCocheGriseInactiveAvecCadre,
                                   csCocheVideInactiveAvecCadre};
  for (int i = 0; i < 6; ++i)
  {
    const TRect t = colonne(0, r);
    const int l = t.Left + i * (h + pas);
    const TRect case_ = Rect(l, t.Top, l + h, t.Bottom);
    g.FillStdCell(case_, rien);
    g.DrawStdCoche(case_, coches[i]);
  }
  for (int i = 0; i < 6; ++i)
  {
    const TRect t = colonne(1, r);
    const int l = t.Left + i * (h + pas);
    const TRect case_ = Rect(l, t.Top, l + h, t.Bottom);
    g.FillStdCell(case_, rien);
    g.DrawStdCoche(case_, coches[i], true);
  }
  r = ligne("désactivée");
  g.DrawDeactivatedCell(colonne(0, r));
  g.DrawDeactivatedCell(Rect(colonne(1, r).Left, r, colonne(1, r).Left + ScaleToDPI(21), r + h));
  r = ligne("échec");
  g.DrawCellError(colonne(0, r));
  g.DrawCellError(Rect(colonne(1, r).Left, r, colonne(1, r).Left + ScaleToDPI(24), r + h));
  r = ligne("titre et image");
  g.DrawPicTitle(colonne(0, r), verte, ptpLeftPicCenterTxt, "Présence");
  g.DrawVantorFontTitle(colonne(1, r), picto, ptpCenterPicRightTxt, "Vu");
  g.DrawPicTitle(Rect(colonne(2, r).Left, r, colonne(2, r).Left + ScaleToDPI(24), r + h), verte, ptpLeftPicCenterTxt,
                 "Trop étroit");
  y += 2 * h + pas;  // the two-line row, drawn already
  QImage image = b.Image().copy(0, 0, int(largeur * b.DevicePixelRatio()), int(y * b.DevicePixelRatio()));
  Enregistrer("listes", "cellules", image);
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- listes: the controls drawn in list cells, state by state ---------------------------
void PagesListesControlesDessines()
{
  // Each control painted on the zone's canvas; a row per kind, a column per state.
  const int pas = ScaleToDPI(118), ligne = ScaleToDPI(30), x0 = ScaleToDPI(96);
  Enregistrer("listes", "controles_dessines", Zone(x0 + 4 * pas, ScaleToDPI(12) + 7 * ligne, true, [&](TCanvas& c) {
    std::vector<TDrawControlPossede> controles;
    const auto creer = [&]<class T>(T*) {
      T* ctl = Nouveau<T>(nullptr, CanvasFixe(&c), CanvasFixe(&c), false, TCursor{crKVClic});
      controles.emplace_back(ctl);
      return ctl;
    };
    int y = ScaleToDPI(8);
    const auto placer = [&](TDrawControl* ACtl, int AColonne, int ALargeur, int AHauteur) {
      ACtl->SetVisible(true);
      ACtl->SetWidth(ALargeur);
      ACtl->SetHeight(AHauteur);
      ACtl->SetPosition(TPoint{x0 + AColonne * pas, y + (ligne - ScaleToDPI(6) - AHauteur) / 2});
    };
    const auto etat = [](TDrawControl* ACtl, int AEtat) {
      // 0 normal, 1 hot, 2 pressed, 3 disabled
      if (AEtat == 3) ACtl->SetEnabled(false);
      if (AEtat == 2) ACtl->MouseDown(ACtl->GetPosition().X + 1, ACtl->GetPosition().Y + 1);
      ACtl->PaintHot(AEtat == 1);
    };
    const char* etats[] = {"normal", "survolé", "enfoncé", "inactif"};
    for (int i = 0; i < 4; ++i) Libelle(c, x0 + i * pas, y - ScaleToDPI(6), etats[i]);
    y += ScaleToDPI(8);

    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Cases");
    for (int i = 0; i < 4; ++i)
    {
      TDrawCheckbox* cb = creer(static_cast<TDrawCheckbox*>(nullptr));
      cb->SetCaption(i % 2 ? "Coché" : "Présent");
      placer(cb, i, 0, cb->GetHeight());
      cb->SetChecked(i % 2 == 1);
      etat(cb, i);
    }
    y += ligne;
    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Radios");
    for (int i = 0; i < 4; ++i)
    {
      TDrawRadioButton* rb = creer(static_cast<TDrawRadioButton*>(nullptr));
      rb->SetCaption(i % 2 ? "Choisi" : "Matin");
      placer(rb, i, 0, rb->GetHeight());
      rb->SetChecked(i % 2 == 1);
      etat(rb, i);
    }
    y += ligne;
    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Interrupteurs");
    for (int i = 0; i < 4; ++i)
    {
      TDrawToggleSwitch* t = creer(static_cast<TDrawToggleSwitch*>(nullptr));
      t->SetTexts("Non", "Oui");
      t->SetChecked(i % 2 == 1);
      placer(t, i, 0, t->GetHeight());
      etat(t, i);
    }
    y += ligne;
    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Boutons");
    for (int i = 0; i < 4; ++i)
    {
      TDrawButton* b = creer(static_cast<TDrawButton*>(nullptr));
      b->SetPicto(C_icon_pencil, ScaleToDPI(20), ScaleToDPI(22));
      placer(b, i, ScaleToDPI(22), ScaleToDPI(20));
      etat(b, i);
      TDrawButton* l = creer(static_cast<TDrawButton*>(nullptr));
      l->SetPicto(C_icon_plus, ScaleToDPI(20), 0);
      l->SetCaption(i == 2 ? "Ajouter un élève" : "Ajouter");
      l->SetVisible(true);
      l->SetWidth(ScaleToDPI(i == 2 ? 84 : 84));
      l->SetHeight(ScaleToDPI(22));
      l->SetPosition(TPoint{x0 + i * pas + ScaleToDPI(26), y + (ligne - ScaleToDPI(6) - ScaleToDPI(22)) / 2});
      etat(l, i);
    }
    y += ligne;
    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Points, image");
    for (int i = 0; i < 4; ++i)
    {
      TDrawButton* b = creer(static_cast<TDrawButton*>(nullptr));
      b->SetPicto(0xF141, ScaleToDPI(18), ScaleToDPI(24));
      b->SetHasCaption(true);
      b->SetThreeDots(true);
      placer(b, i, ScaleToDPI(24), ScaleToDPI(18));
      etat(b, i);
      TDrawImage* im = creer(static_cast<TDrawImage*>(nullptr));
      im->SetPictoInfo(TypeInfoChar::CreateBasic(C_icon_user, clNone, i == 3 ? efsDisabled : efsNormal, rGrand),
                       ScaleToDPI(18), 0);
      im->SetVisible(true);
      im->SetPosition(TPoint{x0 + i * pas + ScaleToDPI(34), y + ScaleToDPI(2)});
      im->PaintHot(false);
    }
    y += ligne;
    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Groupe");
    {
      TDrawGroupButtons* g = creer(static_cast<TDrawGroupButtons*>(nullptr));
      g->AddButton("Absent", "", TDrawGroupButtons::clrRed);
      g->AddButton("Retard", "", TDrawGroupButtons::clrOrange);
      g->AddButton("Présent", "", TDrawGroupButtons::clrGreen);
      g->AddButton("Dispensé", "", TDrawGroupButtons::clrBlue, false);
      g->SetMode(TDrawGroupButtons::ModeRadio);
      g->SetVisible(true);
      g->SetBoundsRect(Rect(x0, y, x0 + 3 * pas, y + ligne - ScaleToDPI(6)));
      g->SetChecked(2, true);
      g->Layout();
      const TRect survol = g->Button(0).FRect;
      g->MouseMove(survol.Left + 2, survol.Top + 2);
    }
    y += ligne;
    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Listes");
    for (int i = 0; i < 4; ++i)
    {
      TDrawCombobox* cb = creer(static_cast<TDrawCombobox*>(nullptr));
      cb->Items() = {"Lundi", "Mardi", "Mercredi"};
      cb->SetItemIndex(i == 0 ? -1 : 1);
      placer(cb, i, ScaleToDPI(100), cb->GetHeight());
      etat(cb, i);
    }
  }));
}

// --- listes: a list with grouped lines, painted by its grid -------------------------------
// A column showing the texts given to its lines.
std::unique_ptr<TColonneExemple> ColonneTextes(const std::string& ANom, const std::string& ATitre, std::int32_t ALargeur,
                                               const std::map<std::uint32_t, std::string>& ATextes)
{
  return std::make_unique<TColonneExemple>(ANom, ATitre, ALargeur, [&ATextes](std::uint32_t N, TypeInfosCell& C) {
    const auto i = ATextes.find(N);
    if (i == ATextes.end()) return false;
    C = TypeInfosCell::CreateStd(i->second, taLeftJustify, "");
    return true;
  });
}

void PagesListesGroupes()
{
  TKVCustomSkinListe liste;
  TKovalinListe& g = liste.Grille();
  std::map<std::uint32_t, std::string> textes[3];
  g.AjouterColonne(ColonneTextes("eleve", "Élève", 170, textes[0]));
  g.AjouterColonne(ColonneTextes("note", "Note", 60, textes[1]));
  g.AjouterColonne(ColonneTextes("absences", "Absences", 80, textes[2]));
  TTableExemple table;
  struct Ligne
  {
    std::int32_t Niveau;
    TypeDessinCumul Dessin;
    bool Deploye;
    const char* Textes[3];
    bool Bouton;
  };
  const Ligne lignes[] = {
      {1, dcLigne, true, {"Sixième A", "", ""}, true},   {2, dcLigne, true, {"Garçons", "", ""}, false},
      {3, dcLigne, false, {"Martin Léo", "14,5", "2"}, false}, {3, dcLigne, false, {"Durand Hugo", "12", "0"}, false},
      {2, dcLigne, true, {"Filles", "", ""}, true},     {3, dcLigne, false, {"Petit Emma", "16", "1"}, false},
      {1, dcLigne, false, {"Sixième B", "", ""}, true},  {1, dcTitre, false, {"Options", "", ""}, false},
  };
  std::int32_t rang = 0;
  for (const Ligne& l : lignes)
  {
    const std::uint32_t n = table.Remplir(1, ++rang)[0];
    TypeInfoCumul c;
    c.CreateLevel(l.Deploye, l.Niveau, 3, l.Dessin);
    c.NumeroArticle = n;
    if (l.Niveau < 3)
    {
      c.Texte = l.Textes[0];
      c.AvecCouleurs = true;
      c.OptionsCumul = TypeOptionsCumul{ocDeployable, ocSelectionnable};
      if (l.Bouton) c.BoutonsCumul = {bcPlus};
    }
    else
      for (int i = 0; i < 3; ++i) textes[i][n] = l.Textes[i];
    table.Groupes[n] = c;
  }
  g.AppliquerJeuxCouleurs(JeuCouleursBleu());
  g.LierInterfaceur(table.Interfaceur());
  g.SetFixedCols(0);
  g.SetRowCount(1 + rang);
  g.ReinitialiserPosition();
  g.DefinirSelection({5});
  liste.resize(ScaleToDPI(330), (1 + rang) * g.DefaultRowHeight() + (1 + rang) * g.ListLineWidth() + 2);
  liste.show();
  QApplication::processEvents();
  Enregistrer("listes", "lignes_groupees", liste.grab().toImage());
  // The pointer over the deploy button of "Sixième A", then over its cumul button: each
  // drawn hot in its turn.
  {
    TypeInfoCumul c = table.Groupes.begin()->second;
    TypeInfosCell d;
    g.GetInfoCumul(0, 1, c, d);
    const TRect r = g.CellRect(0, 1, true);
    const std::int32_t y = (r.Top + r.Bottom) / 2;
    const std::int32_t xDeploiement = (g.GetDecalageNiveauCumul(c, true) + g.GetDecalageTexteCumul(c)) / 2;
    const std::int32_t xCumul = g.PositionBoutonCumul(c, bcPlus) + g.LargeurBoutonCumul() / 2;
    for (const auto& [nom, x] : {std::pair{"lignes_groupees_deploiement_chaud", xDeploiement},
                                 std::pair{"lignes_groupees_cumul_chaud", xCumul}})
    {
      QMouseEvent survol(QEvent::MouseMove, QPointF(x, y), g.mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
      QApplication::sendEvent(&g, &survol);
      Enregistrer("listes", nom, g.grab().toImage());
    }
    g.EffacerSurvol();
    g.RafraichirAffichage();
  }
  liste.hide();
  g.DelierInterfaceur();
}

// --- listes: a row drag's image in each state, and the drop overlays --------------------
void PagesListesGlisser()
{
  // The drag image of each state with a pictogram (and the refused drop inside without).
  QWidget origine, autre;
  struct Cas
  {
    TDragAction Action;
    bool SurOrigine, Accepte;
  };
  const Cas cas[] = {{dlaSuppression, true, false},   {dlaDeplacement, false, true},   {dlaDeplacement, false, false},
                     {dlaChangerPosition, false, true}, {dlaChangerPosition, true, true}, {dlaInsererDedans, false, true},
                     {dlaInsererDedans, false, false}, {dlaExtraire, false, true}};
  std::vector<QImage> images;
  for (const Cas& c : cas)
  {
    TDragControlKovalin d(&origine, dlaAucun);
    d.SetPPI(origine.logicalDpiX());
    d.SetTitle("Martin Léo, 6e A");
    d.RecreateImgDrag(c.SurOrigine ? &origine : &autre, dsDragMove);
    d.SetLookDragAction(c.Action);
    d.SetAcceptDrag(c.Accepte);
    d.RecreateImgDrag(d.Target(), dsDragMove);
    images.push_back(const_cast<TBitmap&>(d.ImageGlisser()).Image().convertToFormat(QImage::Format_ARGB32));
  }
  int largeur = 0, hauteur = 8;
  for (const QImage& i : images)
  {
    largeur = std::max(largeur, i.width());
    hauteur += i.height() + 8;
  }
  QImage feuille(largeur + 16, hauteur, QImage::Format_ARGB32);
  feuille.fill(QColor(0xE8, 0xE8, 0xE8));
  {
    QPainter p(&feuille);
    int y = 8;
    for (QImage i : images)
    {
      // Fuchsia is the image's transparent colour.
      for (int yy = 0; yy < i.height(); ++yy)
      {
        auto* l = reinterpret_cast<QRgb*>(i.scanLine(yy));
        for (int x = 0; x < i.width(); ++x)
          if ((l[x] & 0xFFFFFF) == 0xFF00FF) l[x] = 0;
      }
      p.drawImage(8, y, i);
      y += i.height() + 8;
    }
  }
  Enregistrer("listes", "glisser_images", feuille);

  // A list while rows are dragged over it: accepted, refused, an insertion line.
  TKVCustomSkinListe liste;
  TKovalinListe& g = liste.Grille();
  std::map<std::uint32_t, std::string> textes[2];
  g.AjouterColonne(ColonneTextes("eleve", "Élève", 170, textes[0]));
  g.AjouterColonne(ColonneTextes("note", "Note", 60, textes[1]));
  TTableExemple table;
  const char* noms[][2] = {{"Martin Léo", "14,5"}, {"Durand Hugo", "12"}, {"Petit Emma", "16"}, {"Bernard Lou", "11"}};
  std::int32_t rang = 0;
  for (const auto& n : noms)
  {
    const std::uint32_t numero = table.Remplir(1, ++rang)[0];
    textes[0][numero] = n[0];
    textes[1][numero] = n[1];
  }
  g.LierInterfaceur(table.Interfaceur());
  g.SetFixedCols(0);
  g.SetRowCount(1 + rang);
  g.SetORBOptions(TORBOptions{AvecDragDrop});
  g.ReinitialiserPosition();
  liste.resize(ScaleToDPI(260), (1 + rang) * (g.DefaultRowHeight() + g.ListLineWidth()) + 2);
  liste.show();
  QApplication::processEvents();
  struct Voile
  {
    const char* Nom;
    bool Accepte;
    TDragControlKovalin::TDropLinePosition Ligne;
  };
  for (const Voile& v : {Voile{"glisser_accepte", true, TDragControlKovalin::dlpNone},
                         Voile{"glisser_refuse", false, TDragControlKovalin::dlpNone},
                         Voile{"glisser_ligne_dessous", true, TDragControlKovalin::dlpBottom},
                         Voile{"glisser_dedans", true, TDragControlKovalin::dlpInside}})
  {
    g.SetOnDragInfos([&](TDragControlKovalin& D, TDragState, TListCoord, TListCoord) {
      D.SetLookDragAction(dlaChangerPosition);
      D.SetAcceptDrag(v.Accepte);
      D.SetOverlayLine(v.Ligne);
    });
    TDragControlKovalin d(&g, dlaAucun);
    d.SetTitle("Martin Léo");
    bool accepte = false;
    const TRect r = g.CellRect(0, 3, true);
    g.DragOver(d, r.Left + 10, (r.Top + r.Bottom) / 2, dsDragEnter, accepte);
    Enregistrer("listes", v.Nom, g.grab().toImage());
    g.DragOver(d, 0, 0, dsDragLeave, accepte);
  }
  g.SetOnDragInfos(nullptr);
  liste.hide();
  g.DelierInterfaceur();
}

// --- listes/panneau: the panel screens place, scrolled to the top and to the middle ------
// A column of the panel page: cells from the line number, footer and right-column cells.
class TColonnePanneau : public TColonneExemple
{
public:
  using TColonneExemple::TColonneExemple;
  std::function<std::string(std::int32_t ARow)> Bas, Droite;
  void DessinerFixedBottomRowTitre(std::int32_t, std::int32_t ARow, const TRect& R, TListORBDrawState AState) override
  {
    Ecrire(R, AState, ARow == 0 ? "Moyenne de la page" : "Élèves absents", taLeftJustify);
  }
  void DessinerFixedBottomRow(std::int32_t, std::int32_t ARow, const TRect& R, TListORBDrawState AState) override
  {
    if (Bas) Ecrire(R, AState, Bas(ARow), taRightJustify);
  }
  void DessinerFixedRightColTitre(std::int32_t, std::int32_t, const TRect& R, TListORBDrawState AState) override
  {
    Ecrire(R, AState, TitreCourt, taCenter);
  }
  void DessinerFixedRightCol(std::int32_t, std::int32_t ARow, const TRect& R, TListORBDrawState AState) override
  {
    if (Droite) Ecrire(R, AState, Droite(ARow), taRightJustify);
  }

private:
  void Ecrire(const TRect& R, TListORBDrawState AState, const std::string& ATexte, TAlignment AAlign)
  {
    TKovalinListe& g = *Grille();
    TCanvas& c = g.GetCanvasCourant();
    c.Font() = g.PoliceListe();
    c.Font().SetColor(g.CouleurTexteCellule(AState, clNone));
    c.Brush().Style = bsClear;
    const std::int32_t m = g.MargeCellule();
    TRect r{R.Left + m, R.Top, R.Right - m, R.Bottom};
    const std::uint32_t h = AAlign == taCenter ? DT_CENTER : AAlign == taRightJustify ? DT_RIGHT : DT_LEFT;
    c.DrawText(ATexte, r, h | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
};

// 10,000 lines, two footer rows under a title part, a right column with footer cells,
// both captions, the free zone and every built-in button with three grouping levels.
void PagesListesPanneau()
{
  const char* const prenoms[] = {"Ana", "Léo", "Inès", "Hugo", "Zoé", "Noah", "Lina", "Tom"};
  const char* const noms[] = {"Durand", "Martin", "Petit", "Roux", "Moreau", "Fournier", "Girard"};
  const char* const classes[] = {"6e A", "5e B", "4e A", "3e C", "2de 1"};
  QWidget fenetre;
  auto* liste = new TKVSkinListe(&fenetre);
  TKovalinListe& g = liste->Grille();
  TTableExemple table;
  table.DefinirChampsArbre("", "", "", "ValeurTri", "");
  const bool ouvert = liste->BeginUpdate();
  auto texte = [](std::function<std::string(std::uint32_t)> AFonction, TAlignment AAlign) {
    return [AFonction, AAlign](std::uint32_t N, TypeInfosCell& C) {
      C = TypeInfosCell::CreateStd(AFonction(N), AAlign, "");
      C.Alterne = true;
      return true;
    };
  };
  auto note = [](std::uint32_t N) { return 8.0 + static_cast<double>((N * 37) % 120) / 10.0; };
  auto nom = std::make_unique<TColonnePanneau>("nom", "Élève", 150, texte([&](std::uint32_t N) {
    return std::string(noms[N % 7]) + " " + prenoms[(N / 7) % 8];
  }, taLeftJustify));
  auto classe = std::make_unique<TColonnePanneau>("classe", "Classe", 60, texte([&](std::uint32_t N) {
    return std::string(classes[N % 5]);
  }, taLeftJustify));
  auto moyenne = std::make_unique<TColonnePanneau>("moyenne", "Moyenne", 80, texte([&](std::uint32_t N) {
    char b[16];
    std::snprintf(b, sizeof b, "%.1f", note(N));
    return std::string(b);
  }, taRightJustify));
  auto absences = std::make_unique<TColonnePanneau>("absences", "Absences", 80, texte([](std::uint32_t N) {
    return std::to_string((N * 13) % 9);
  }, taRightJustify));
  moyenne->Bas = [](std::int32_t R) { return std::string(R == 0 ? "13,9" : ""); };
  absences->Bas = [](std::int32_t R) { return std::string(R == 0 ? "4,0" : "1 212"); };
  auto rang = std::make_unique<TColonnePanneau>("rang", "Rang", 50, nullptr);
  TColonnePanneau* colonneRang = rang.get();
  rang->Droite = [&g](std::int32_t R) {
    const std::int32_t ligne = R - g.FixedRows() + 1;
    if (R >= g.RowCount()) return std::string(R == g.RowCount() ? "—" : "");
    return std::to_string(((ligne * 7919) % 10000) + 1);
  };
  liste->AjouterColonne(std::move(nom));
  liste->AjouterColonne(std::move(classe));
  liste->AjouterColonne(std::move(moyenne));
  liste->AjouterColonne(std::move(absences));
  liste->AjouterColonne(std::move(rang));
  liste->SetColonneVisible("rang", false);
  liste->SetFixedCols(0);
  for (std::int32_t i = 1; i <= 10000; ++i)
  {
    exemples::TLigneExemple l;
    l.ValeurTri = i;
    table.Ajouter(l);
  }
  liste->SetInterfaceur(table.Interfaceur());
  liste->MajNombreLignes(10000, 0, 0);
  for (std::uint8_t b = bRecherche; b <= bFlecheBas; ++b)
    liste->SetAvecBouton(static_cast<TypeBoutonInterne>(b), true);
  liste->SetNombreNiveaux(3);
  liste->SetAvecBoutonSansCumul(true);
  liste->SetNombreFixedBottomRows(2);
  liste->SetColonnesTitreFixedBottomRows(2);
  liste->AjouterFixedRightCol(colonneRang).SetFooterCellCnt(1);
  liste->LibelleExtraction()->SetVisible(true);
  liste->LibelleSelection()->SetVisible(true);
  liste->GetZoneLibre().SetCaption("Moyennes du deuxième trimestre, arrêtées au conseil de classe.");
  liste->GetZoneLibre().SetVisible(true);
  if (ouvert) liste->EndUpdate();
  g.DefinirSelection({2, 3, 4});
  liste->MettreAJourLibelles();
  const std::int32_t largeur = ScaleToDPI(560), hauteur = ScaleToDPI(470);
  fenetre.resize(largeur, hauteur);
  liste->setGeometry(0, 0, largeur, hauteur);
  // The bars lay their children out on a timer after each resize.
  auto attendre = []() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60) QApplication::processEvents();
  };
  fenetre.show();
  attendre();
  liste->Disposer();
  attendre();
  Enregistrer("listes", "panneau_haut", liste->grab().toImage());
  liste->SetTopRow(5000 + g.FixedRows() - 1);
  liste->Invalidate();
  liste->Disposer();
  attendre();
  Enregistrer("listes", "panneau_milieu", liste->grab().toImage());
  fenetre.hide();
  liste->ViderColonnes();
  g.DelierInterfaceur();
}

// --- composites: the column organiser of a printed list ---------------------------------
// Four columns that fill the 180 mm of the page: the band with its dimension line, the
// separator and the hatch beyond it; then the first column dragged over the third, with
// the red bar on the separator between its two arrows and the moved column's width.
// --- composites/arbre: the tree-view list with checks, pictograms, counts, dotted lines and
// the selected node's path in its title row.
void PagesArbre()
{
  TKVTreeviewListe arbre;
  arbre.resize(ScaleToDPI(320), ScaleToDPI(230));
  arbre.SetActiverCreation(true);
  arbre.SetActiverSuppression(true);
  arbre.SetActiverEdition(true);
  arbre.SetAvecBouton(bFlecheHaut, true);
  arbre.SetShowCheckCount(true);
  arbre.SetShowNodePath(true);
  arbre.Pictogrammes().push_back(TypeInfoChar::CreateBasic(C_icon_check, clNone, efsNormal, rGrand));
  arbre.Pictogrammes().push_back(TypeInfoChar::CreateBasic(C_icon_encouragement, clNone, efsNormal, rGrand));
  const auto noeud = [](const char* ACaption, TypeNodeCheck ACheck, bool ACoche, std::int32_t APicto) {
    TypeTreeNode n = TypeTreeNode::DefaultTreeNode(ACaption, nullptr);
    n.CheckType = ACheck;
    n.Checked = ACoche;
    if (APicto >= 0) n.LeftImageIndex = {APicto};
    return n;
  };
  const auto etab = arbre.AjouterFils(0, noeud("Etablissement principal", ncNone, false, 0));
  const auto college = arbre.AjouterFils(etab, noeud("Collège", ncNone, false, 1));
  arbre.AjouterFils(college, noeud("6e A", ncCheck, true, -1));
  arbre.AjouterFils(college, noeud("6e B", ncCheck, false, -1));
  const auto c5 = arbre.AjouterFils(college, noeud("5e A", ncCheck, true, -1));
  TypeTreeNode rouge = noeud("Groupe de soutien", ncToggle, true, -1);
  rouge.FontColor = CouleurHex(0xC00000);
  arbre.AjouterFils(c5, rouge);
  const auto lycee = arbre.AjouterFils(etab, noeud("Lycée", ncNone, false, 1));
  arbre.AjouterFils(lycee, noeud("Seconde 1", ncRadio, true, -1));
  arbre.AjouterFils(lycee, noeud("Seconde 2", ncRadio, false, -1));
  arbre.AjouterFils(0, noeud("Annexe", ncNone, false, 0));
  arbre.DeployerNoeud(etab, true);
  arbre.show();
  QApplication::processEvents();
  arbre.SelectionnerNoeud(c5);
  QApplication::processEvents();
  Enregistrer("composites", "arbre", arbre.grab().toImage());
  arbre.hide();
}

// The structure spy on a sample window: the form (tree, debug sections, counters), then
// the sample under its overlay for each drawing kind.
void PagesEspion()
{
  QWidget echantillon;
  echantillon.setObjectName("Echantillon");
  echantillon.resize(360, 220);
  auto* panneau = new TKVSkinPanel(&echantillon);
  panneau->SetName("PanneauBordure");
  panneau->setGeometry(10, 10, 220, 150);
  panneau->SetPadding(TPadding{6, 6, 6, 6});
  for (int i = 0; i < 3; ++i)
  {
    auto* b = new TKVButton(panneau);
    b->SetName("Bouton" + std::to_string(i + 1));
    b->setText(QString("Bouton %1").arg(i + 1));
    b->setGeometry(12, 12 + 34 * i, 90, 26);
  }
  auto* deborde = new TKVButton(panneau);
  deborde->SetName("Deborde");
  deborde->setText("Déborde");
  deborde->setGeometry(170, 110, 90, 26);
  auto* cache = new TKVSkinPanel(&echantillon);
  cache->SetName("Cache");
  cache->setGeometry(240, 10, 100, 100);
  cache->hide();
  echantillon.show();
  QApplication::processEvents();

  TypeParametresF11 parametres;
  parametres.Reset();
  TInstanciateurF11 instanciateur(parametres);
  TWCtrlFrameRect calque;
  std::unique_ptr<TFicheEspionStructureF11> fiche(
      TKVCustomForm::Creer<TFicheEspionStructureF11>(nullptr, instanciateur, panneau->findChild<TKVButton*>(), nullptr, &calque));
  calque.SetArbre(&fiche->Arbre());
  fiche->resize(ScaleToDPI(1100), ScaleToDPI(520));
  // The offscreen screen is 800 wide: a narrower tree leaves the sections their strip.
  fiche->TVControls()->resize(ScaleToDPI(300), fiche->TVControls()->height());
  TKVControle::AlignerControles(fiche.get());
  fiche->show();
  for (int i = 0; i < 20 && fiche->NumeroCourant() == 0; ++i) QApplication::processEvents();
  fiche->ChoisirControle(panneau);
  QApplication::processEvents();
  Enregistrer("diagnostics", "espion", fiche->grab().toImage());

  const std::pair<TWCtrlFrameRect::TDrawingType, const char*> genres[] = {
      {TWCtrlFrameRect::dtControls, "calque_enfants"},
      {TWCtrlFrameRect::dtMargins, "calque_marges"},
      {TWCtrlFrameRect::dtControl, "calque_zone_cliente"},
      {TWCtrlFrameRect::dtFindFormControls, "calque_identiques"}};
  for (const auto& [genre, nom] : genres)
  {
    QWidget* cible = genre == TWCtrlFrameRect::dtFindFormControls ? static_cast<QWidget*>(deborde) : panneau;
    calque.Dessiner(cible, genre);
    QImage image = echantillon.grab().toImage();
    QPainter p(&image);
    p.setOpacity(150.0 / 255.0);
    const QPoint o = echantillon.mapFromGlobal(QPoint(calque.RectangleEcran().Left, calque.RectangleEcran().Top));
    p.drawImage(QRect(o, calque.Bitmap().size()), calque.Bitmap());
    p.end();
    Enregistrer("diagnostics", nom, image);
  }
  fiche->hide();
  echantillon.hide();
}

void PagesListeParametrable()
{
  QWidget fenetre;
  fenetre.resize(ScaleToDPI(560), ScaleToDPI(220));
  auto* org = new TKVSkinListeParametrable();
  org->Loaded();
  org->setParent(&fenetre);
  org->setGeometry(ScaleToDPI(8), ScaleToDPI(8), ScaleToDPI(540), org->height());
  struct
  {
    const char* Nom;
    const char* Titre;
    std::int32_t Millimetres;
  } const colonnes[] = {
      {"nom", "Nom", 60}, {"prenom", "Prénom", 45}, {"classe", "Classe", 30}, {"naissance", "Né(e) le", 45}};
  for (const auto& c : colonnes)
  {
    auto colonne = std::make_unique<TInfoColonne>(c.Nom, c.Titre, c.Titre, 50, "", false, nullptr);
    colonne->LargeurMM = c.Millimetres * 10;
    org->Liste().AjouterColonne(std::move(colonne));
  }
  org->SetLargeurImprimableMM(180);
  fenetre.show();
  QApplication::processEvents();
  Enregistrer("composites", "organiseur_colonnes", org->grab().toImage());
  TKovalinListe& g = org->Liste().Grille();
  auto centre = [&](std::int32_t ACol) {
    const TRect r = g.CellRect(ACol, 0, true);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  auto souris = [&](QEvent::Type AType, QPoint P, Qt::MouseButton ABouton) {
    const Qt::MouseButtons tenus = AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(AType, P, g.mapToGlobal(P), ABouton, tenus, Qt::NoModifier);
    QApplication::sendEvent(&g, &e);
  };
  souris(QEvent::MouseButtonPress, centre(0), Qt::LeftButton);
  souris(QEvent::MouseMove, centre(0) + QPoint(8, 0), Qt::NoButton);
  souris(QEvent::MouseMove, centre(2), Qt::NoButton);
  Enregistrer("composites", "organiseur_colonnes_deplacement", org->grab().toImage());
  souris(QEvent::MouseButtonRelease, centre(2), Qt::LeftButton);
  fenetre.hide();
}

// --- listes: the buttons of grouped rows, state by state ---------------------------------
void PagesListesBoutonsGroupes()
{
  TKovalinListe grille;
  grille.SetColCount(2);
  grille.resize(ScaleToDPI(360), ScaleToDPI(120));
  const int h = grille.DefaultRowHeight();
  TBitmap& image = grille.BitmapHorsEcran();
  image.SetDevicePixelRatio(grille.devicePixelRatioF());
  image.SetSize(ScaleToDPI(360), 7 * h);
  image.SetPixelsPerInch(grille.PPI());
  TCanvas& c = image.Canvas();
  c.Brush() = TBrush{Fond(), bsSolid};
  c.FillRect(Rect(0, 0, image.Width(), image.Height()));
  grille.SetBoutonsGroupesSansFils(true);
  struct Cas
  {
    const char* Libelle;
    bool Deploye, Deployable, Selectionne, Souris;
  };
  const Cas cas[] = {{"replié", false, true, false, false},   {"déployé", true, true, false, false},
                     {"sélectionné", false, true, true, false}, {"déployé, sélectionné", true, true, true, false},
                     {"sous la souris", false, true, false, true}, {"sans enfants", false, false, false, false},
                     {"cumul sélectionné", false, true, true, false}};
  int y = 0;
  for (const Cas& k : cas)
  {
    TypeInfoCumul g;
    g.CreateLevel(k.Deploye, 1, 2, dcLigne);
    if (k.Deployable) g.OptionsCumul = TypeOptionsCumul{ocDeployable};
    g.BoutonsCumul = {bcPlus, bcPlus};
    const TRect ligne = Rect(0, y, image.Width(), y + h);
    if (k.Selectionne)
    {
      c.Brush() = TBrush{CouleurHex(0x6B6E77), bsSolid};
      c.FillRect(ligne);
    }
    const TListORBDrawState etat = k.Selectionne ? TListORBDrawState{gdSelected} : TListORBDrawState{};
    grille.DrawDeployButton(ligne, g, etat, k.Souris);
    TRect b = Rect(grille.PositionBoutonCumul(g, bcPlus), y, grille.FinBoutonCumul(g, bcPlus), y + h);
    const TColor sous = k.Selectionne ? CouleurHex(0x6B6E77) : Fond();
    grille.DrawCumulButton(b, etat, bcPlus, false, sous);
    const int pas = b.Width() + grille.Echelle(3);
    b.Left += pas;
    b.Right += pas;
    grille.DrawCumulButton(b, etat, bcPlus, true, sous);
    Libelle(c, b.Right + ScaleToDPI(10), y + (h - ScaleToDPI(12)) / 2, k.Libelle);
    y += h;
  }
  Enregistrer("listes", "boutons_groupes", image.Image());
}

// --- listes: the column chooser's shown list, and a cell's hint where its text is cut -----
class TChoixColonnesGalerie : public TObjetInterfacable, public virtual IFicheCPChoixColonne
{
  KV_CLASSE(TChoixColonnesGalerie, TObjetInterfacable)
  KV_INTERFACES(IFicheCPChoixColonne)
  TChoixColonnesGalerie() : TObjetInterfacable(true) {}
  void Initialiser(const std::vector<TypeDescriptifColonne>&, std::int32_t, const std::string&, bool, std::int32_t,
                   std::int32_t, bool) override
  {
  }
  void SetActionLargeursParDefaut(std::function<void(TObject*)>) override {}
  std::int32_t GetResultat(std::vector<std::pair<std::string, bool>>&) override { return 0; }
  std::int32_t GetNbCumuls() override { return 2; }
  std::int32_t GetNbCumulsMax() override { return 3; }
  std::string GetNomColonne(std::uint8_t, std::int32_t ALigne) override
  {
    return ALigne >= 1 && ALigne <= static_cast<std::int32_t>(Ordre.size()) ? Ordre[static_cast<std::size_t>(ALigne - 1)]
                                                                            : std::string();
  }
  std::vector<std::string> GetColonnesCumulees() override { return {"classe", "groupe"}; }
  const std::map<std::string, TypeDescriptifColonne>& GetDescriptifs() override { return Descriptifs; }
  std::int32_t ShowModal() override { return 0; }
  bool GetCumulsParDrapeau() override { return false; }
  void SetDecorateur(const TRef<IDecorateurChoixColonne>&) override {}
  void LibererDecorateur() override {}
  void Vider() override {}
  void SetCumulsParDrapeau(bool) override {}
  void LibererUtilitaires() override {}
  void SetAvecSurcolonnes(bool) override {}
  void SetSurcolonnes(const std::map<std::int32_t, TypeDescriptifColonne>&, bool) override {}
  void GetColonnesAffichees(std::vector<std::string>&) override {}
  std::vector<TypeDescriptifColonne> GetDescriptifsResultat() override { return {}; }
  bool GetOrdreFixe() override { return false; }
  std::vector<std::string> Ordre;
  std::map<std::string, TypeDescriptifColonne> Descriptifs;
};
KV_CLASSE_IMPL(TChoixColonnesGalerie)

class TColonneGalerieHint : public TInfoColonne
{
public:
  using TInfoColonne::TInfoColonne;
  std::map<std::uint32_t, std::string> Textes;
  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState, TypeInfosCell& ACell) override
  {
    const auto i = Textes.find(ANumero);
    if (i == Textes.end()) return false;
    ACell = TypeInfosCell::CreateStd(i->second, taLeftJustify, "");
    return true;
  }
};

void PagesListesColonnesEtHints()
{
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  {
    // The shown columns: always visible (red), grouping levels 1 and 2 with their sum
    // marks, a colour, the palette, a pictogram, a hidden one (grey), a total at the right.
    TRef<TChoixColonnesGalerie> choix = NouveauRef<TChoixColonnesGalerie>();
    auto ajouter = [&](const char* ANom, const char* ACourt, const char* ALong,
                       const std::function<void(TypeDescriptifColonne&)>& AReglage) {
      TypeDescriptifColonne d = TypeDescriptifColonne::Create(ANom, ACourt, ALong, "", true, false, false, 0, 0);
      AReglage(d);
      choix->Descriptifs[ANom] = d;
      choix->Ordre.push_back(ANom);
    };
    ajouter("classe", "Cl.", "Classe", [](TypeDescriptifColonne& D) { D.Cumulable = true; });
    ajouter("groupe", "Gr.", "Groupe", [](TypeDescriptifColonne& D) {
      D.Cumulable = true;
      D.Couleur = RGB(0x14, 0x52, 0xD2);
    });
    ajouter("nom", "Nom", "Nom de l'élève", [](TypeDescriptifColonne& D) { D.ToujoursVisible = true; });
    ajouter("regime", "Rég.", "Régime", [](TypeDescriptifColonne& D) { D.Cumulable = true; });
    ajouter("couleur", "Coul.", "Couleur de l'étiquette", [](TypeDescriptifColonne& D) { D.AvecImgPaletteCouleur = true; });
    ajouter("presence", "Prés.", "Présence", [](TypeDescriptifColonne& D) {
      D.InfoVantorFont = TypeInfoChar::CreateBasic(C_icon_check, clNone, efsNormal, rGrand);
    });
    ajouter("note", "Note", "Note interne", [](TypeDescriptifColonne& D) { D.Cachee = true; });
    ajouter("total", "Total", "Total des absences", [](TypeDescriptifColonne& D) { D.FixedRight = true; });
    QWidget fenetre;
    auto* g = new TKovalinListe(&fenetre);
    g->SetColCount(0);
    g->AjouterColonne(TInfoColonneChoixColonne::CreateChxCol(choix.get(), Destination, "1", "Colonnes affichées", ScaleToDPI(70)));
    g->AjouterColonne(TInfoColonneChoixColonne::CreateChxCol(choix.get(), Destination, "2", "", ScaleToDPI(210)));
    g->SetFixedCols(0);
    g->SetFixedRows(1);
    g->SetRowCount(1 + static_cast<std::int32_t>(choix->Ordre.size()));
    g->SetDefaultRowHeight(g->ExtentZero().cy + 2 * g->Echelle(4));
    g->ReinitialiserPosition();
    const std::int32_t hauteur = g->RowCount() * (g->DefaultRowHeight() + g->ListLineWidth()) + 2;
    fenetre.resize(ScaleToDPI(70) + ScaleToDPI(210) + 4, hauteur);
    g->setGeometry(0, 0, fenetre.width(), fenetre.height());
    fenetre.show();
    QApplication::processEvents();
    Enregistrer("listes", "choix_colonnes", g->grab().toImage());
  }
  {
    // A comment cut by its column, and the hint the list shows over it, 16 pixels under
    // the cursor as the hint window places it.
    QWidget fenetre;
    auto* liste = new TKVSkinListe(&fenetre);
    TKovalinListe& g = liste->Grille();
    g.SetColCount(0);
    auto eleve = std::make_unique<TColonneGalerieHint>("eleve", "Élève", "Élève", ScaleToDPI(110), "", false, nullptr);
    auto avis = std::make_unique<TColonneGalerieHint>("avis", "Avis", "Avis du conseil", ScaleToDPI(150), "", false, nullptr);
    TColonneGalerieHint* colonnes[] = {eleve.get(), avis.get()};
    g.AjouterColonne(std::move(eleve));
    g.AjouterColonne(std::move(avis));
    g.SetFixedCols(0);
    TTableExemple table;
    table.DefinirChampsArbre("", "", "", "ValeurTri", "");
    const char* const lignes[][2] = {{"Ana Durand", "Bon trimestre"},
                                     {"Léo Martin", "Des progrès nets en mathématiques ; doit encore soigner l'écrit"},
                                     {"Inès Petit", "Très bien"}};
    std::int32_t rang = 0;
    for (const auto& l : lignes)
    {
      exemples::TLigneExemple contenu;
      contenu.ValeurTri = ++rang;
      const std::uint32_t n = table.Ajouter(contenu);
      colonnes[0]->Textes[n] = l[0];
      colonnes[1]->Textes[n] = l[1];
    }
    g.LierInterfaceur(table.Interfaceur());
    g.SetRowCount(1 + rang);
    g.ReinitialiserPosition();
    liste->resize(ScaleToDPI(110) + ScaleToDPI(150) + 4, (1 + rang) * (g.DefaultRowHeight() + 1) + 2);
    fenetre.resize(ScaleToDPI(420), liste->height() + ScaleToDPI(70));
    fenetre.setAutoFillBackground(true);
    fenetre.show();
    QApplication::processEvents();
    const TRect cellule = g.CellRect(1, 2);
    const std::string texte = liste->RemplirHintCellule(TListCoord{1, 2});
    TKVHintCommun bulle;
    const TRect r = bulle.CalcHintRect(ScaleToDPI(450), texte, &fenetre);
    bulle.setGeometry(0, 0, r.Width(), r.Height());
    const QImage imageBulle = Capturer(bulle);
    const QImage imageListe = fenetre.grab().toImage();
    const QPoint curseur(cellule.Left + ScaleToDPI(40), (cellule.Top + cellule.Bottom) / 2);
    const qreal ratio = imageListe.devicePixelRatio();
    const QSize taille(std::max(fenetre.width(), curseur.x() + imageBulle.width() / int(ratio) + 10),
                       std::max(fenetre.height(), curseur.y() + 16 + imageBulle.height() / int(ratio) + 10));
    QImage image(taille * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(fenetre.palette().color(QPalette::Window));
    {
      QPainter p(&image);
      p.drawImage(QPoint(0, 0), imageListe);
      p.drawImage(QPoint(curseur.x(), curseur.y() + 16), imageBulle);
      // The pointer where the hint was asked.
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::white);
      const QPoint fleche[] = {curseur, curseur + QPoint(0, 12), curseur + QPoint(3, 9), curseur + QPoint(8, 9)};
      p.drawPolygon(fleche, 4);
    }
    Enregistrer("listes", "hint_cellule", image);
    // The same text in a wide enough column: no hint.
    g.SetLargeurColonne(g.NumeroColonne("avis"), ScaleToDPI(420));
    if (!liste->RemplirHintCellule(TListCoord{1, 2}).empty())
      std::fprintf(stderr, "galerie : un texte qui tient ne devrait pas avoir de hint\n");
    g.DelierInterfaceur();
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- choix_colonnes: the column chooser, with grouping levels and pictures, and without -----
void PagesChoixColonnes()
{
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto descriptif = [](const char* ANom, const char* ACourt, const char* ALong, bool AVisible,
                       const std::function<void(TypeDescriptifColonne&)>& AReglage) {
    TypeDescriptifColonne d = TypeDescriptifColonne::Create(ANom, ACourt, ALong, "", AVisible, false, false, 0, 0);
    if (AReglage) AReglage(d);
    return d;
  };
  const std::vector<TypeDescriptifColonne> colonnes = {
      descriptif("classe", "Cl.", "Classe", true, [](TypeDescriptifColonne& D) { D.Cumulable = true; }),
      descriptif("groupe", "Gr.", "Groupe", true, [](TypeDescriptifColonne& D) { D.Cumulable = true; }),
      descriptif("nom", "Nom", "Nom de l'élève", true, [](TypeDescriptifColonne& D) { D.ToujoursVisible = true; }),
      descriptif("regime", "Rég.", "Régime", true, [](TypeDescriptifColonne& D) { D.Cumulable = true; }),
      descriptif("naissance", "Né(e)", "Date de naissance", false, {}),
      descriptif("note", "Note", "Note interne", false, {}),
      descriptif("total", "Total", "Total des absences", false, [](TypeDescriptifColonne& D) { D.FixedRight = true; }),
  };
  for (const bool avecCumuls : {true, false})
  {
    auto* f = new TFicheCPChoixColonne();
    TRef<IFicheCPChoixColonne> fiche(f);
    fiche->Initialiser(colonnes, 8, "Personnalisation de la liste", false, avecCumuls ? 2 : 0, avecCumuls ? 3 : 0,
                       avecCumuls);
    if (avecCumuls) fiche->SetActionLargeursParDefaut([](TObject*) {});
    f->resize(ScaleToDPI(560), ScaleToDPI(avecCumuls ? 460 : 400));
    Enregistrer("choix_colonnes", avecCumuls ? "cumuls_images" : "simple", Capturer(*f));
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- listes/barre_*: the list's bars, every built-in button, the level buttons, the captions --
void PagesListesBarres()
{
  // The vertical bar with every built-in button (deploy and families down), then the
  // vertical bar of a list grouped on three levels with the no-grouping button.
  auto barreV = [](const char* ANom, const std::function<void(TKVCustomSkinListe&)>& APreparer) {
    TKVCustomSkinListe liste;
    APreparer(liste);
    TKVAscenseurVListe& v = *liste.AscenseurV();
    v.resize(v.width(), 20 * v.width());
    v.Disposer();
    Enregistrer("listes", ANom, v.grab().toImage());
  };
  barreV("barre_v_boutons", [](TKVCustomSkinListe& AListe) {
    TKVAscenseurVListe& v = *AListe.AscenseurV();
    for (std::int32_t b = 0; b < NOMBRE_BOUTONS_INTERNES; ++b)
      v.GetBouton(static_cast<TypeBoutonInterne>(b))->show();
    v.GetBouton(bDeploiement)->SetDownSansClic(true);
    v.GetBouton(bCumulEnListe)->SetDownSansClic(true);
    v.GetBouton(bFlecheBas)->setEnabled(false);
  });
  barreV("barre_v_niveaux", [](TKVCustomSkinListe& AListe) {
    AListe.SetNombreNiveaux(3);
    AListe.AscenseurV()->CreerBoutonsNiveaux();
    AListe.AscenseurV()->AfficherBoutonSansCumul(true);
    AListe.AscenseurV()->GetBouton(bExport)->show();
    AListe.AscenseurV()->GetBouton(bRecherche)->show();
    AListe.AscenseurV()->GetBouton(bDeploiement)->show();
  });

  // The horizontal bar: both captions, an extra button and the scroll bar; wide, then so
  // narrow that the button and the scroll bar cover the captions' end.
  for (const auto& [nom, largeur] : {std::pair<const char*, int>{"barre_h_libelles", 360}, {"barre_h_etroite", 110}})
  {
    TKVCustomSkinListe liste;
    TKVAscenseurHListe& h = *liste.AscenseurH();
    liste.LibelleExtraction()->SetCaption(EntierAvecSeparateurMilliers(10000));
    liste.LibelleSelection()->SetCaption("3x2");
    auto bouton = std::make_unique<TKVSkinListeBoutonImage>(&liste, true);
    bouton->SetPicto(C_icon_check, clNone);
    h.AjouterBoutonSupplementaire(std::move(bouton));
    h.resize(ScaleToDPI(largeur), liste.GetHorizontalBarThickness());
    h.Disposer();
    h.Disposer();
    Enregistrer("listes", nom, h.grab().toImage());
  }
}

// --- entrees: typed inputs, the tool bar, containers and the auto-closing list -------------
void PagesEntrees()
{
  {
    // The search field with its drop-down, drawn under the field in one picture.
    QWidget forme;
    forme.setGeometry(60, 60, ScaleToDPI(260), ScaleToDPI(150));
    forme.setAutoFillBackground(true);
    QPalette p = forme.palette();
    const TColor fond = ColorToRGB(Fond());
    p.setColor(QPalette::Window, QColor(RougeDe(fond), VertDe(fond), BleuDe(fond)));
    forme.setPalette(p);
    auto* champ = new TKVSmartSearch(&forme);
    champ->setGeometry(ScaleToDPI(8), ScaleToDPI(8), ScaleToDPI(180), champ->height());
    for (const char* s : {"Élève", "ELEVE", "Bâtiment élève", "Straße des élèves", "Délégué des élèves", "Salle 12"})
      champ->AjouterElement(s, nullptr);
    forme.show();
    forme.activateWindow();
    champ->setFocus();
    champ->setText("eleve");
    QApplication::processEvents();
    QApplication::processEvents();
    QImage image = forme.grab().toImage();
    // Shown again in case the window lost the focus meanwhile (the gallery's windows do).
    if (champ->ListeResultats()->ListBox()->count() > 0)
    {
      champ->PlacerListe();
      champ->ListeResultats()->ListBox()->setCurrentRow(1);
      QApplication::processEvents();
      QPainter peintre(&image);
      peintre.drawImage(champ->ListeResultats()->pos() - forme.pos(), champ->ListeResultats()->grab().toImage());
    }
    Enregistrer("entrees", "recherche", image);
    forme.hide();
  }
  {
    // The search field with a preview beside its rows, a pictogram before each row and the
    // row under the mouse highlighted.
    QWidget forme;
    forme.setGeometry(60, 60, ScaleToDPI(420), ScaleToDPI(150));
    forme.setAutoFillBackground(true);
    QPalette p = forme.palette();
    const TColor fond = ColorToRGB(Fond());
    p.setColor(QPalette::Window, QColor(RougeDe(fond), VertDe(fond), BleuDe(fond)));
    forme.setPalette(p);
    auto* champ = new TKVSmartSearch(&forme);
    champ->setGeometry(ScaleToDPI(160), ScaleToDPI(8), ScaleToDPI(180), champ->height());
    for (const char* s : {"Élève", "Bâtiment élève", "Délégué des élèves", "Salle des élèves"}) champ->AjouterElement(s, nullptr);
    auto* apercu = new QLabel;
    apercu->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    apercu->setWordWrap(true);
    apercu->setMargin(ScaleToDPI(4));
    apercu->resize(ScaleToDPI(140), ScaleToDPI(60));
    champ->SetControleApercu(apercu);
    champ->SetOnApercu([](TObject*, const std::string& T, TObject*, QWidget* C, std::int32_t& H) {
      static_cast<QLabel*>(C)->setText(QString::fromStdString("<b>" + T + "</b><br>Fiche, salle, classe"));
      H = ScaleToDPI(60);
    });
    champ->SetOnDessinerElement([](TObject*, TCanvas&, std::int32_t, const std::string&, TObject*, const TRect&, TOwnerDrawState,
                                   TGraphic*&, TypeInfoChar& P, bool&) {
      P = TypeInfoChar::CreateBasic(C_icon_eleve, CouleurTexte(true), efsNormal, rNormal);
    });
    forme.show();
    forme.activateWindow();
    champ->setFocus();
    champ->setText("eleve");
    QApplication::processEvents();
    QApplication::processEvents();
    QImage image = forme.grab().toImage();
    if (champ->ListeResultats()->ListBox()->count() > 2)
    {
      champ->PlacerListe();
      TKVListBox* liste = champ->ListeResultats()->ListBox();
      const QPoint survol = liste->visualItemRect(liste->item(2)).center();
      QMouseEvent deplacement(QEvent::MouseMove, survol, liste->viewport()->mapToGlobal(survol), Qt::NoButton, Qt::NoButton, {});
      QApplication::sendEvent(liste->viewport(), &deplacement);
      QApplication::processEvents();
      QApplication::processEvents();
      QPainter peintre(&image);
      peintre.drawImage(champ->ListeResultats()->pos() - forme.pos(), champ->ListeResultats()->grab().toImage());
    }
    Enregistrer("entrees", "recherche_apercu", image);
    champ->FermerListe(false);
    forme.hide();
  }
  {
    // The colour chooser, collapsed then expanded, on a palette colour with custom colours.
    std::unique_ptr<TKVPickColorDialog> d(TKVCustomForm::Creer<TKVPickColorDialog>(nullptr, 1));
    d->SetCouleurInitiale(CouleurHex(0x4576BA));
    d->SetCouleurPerso(0, CouleurHex(0x4576BA));
    d->SetCouleurPerso(1, CouleurHex(0xED679B));
    d->SetNouvelleCouleur(CouleurHex(0x4576BA));
    Enregistrer("entrees", "couleur_replie", Capturer(*d));
    d->Deployer();
    d->ChoisirPointMire(150, 60);
    Enregistrer("entrees", "couleur_deploye", Capturer(*d));
  }
  {
    // The four kinds, with and without a unit; one with its tip, focused, after a wrong key.
    QWidget forme;
    forme.setGeometry(40, 40, ScaleToDPI(520), ScaleToDPI(180));
    forme.setAutoFillBackground(true);
    QPalette p = forme.palette();
    const TColor fond = ColorToRGB(Fond());
    p.setColor(QPalette::Window, QColor(RougeDe(fond), VertDe(fond), BleuDe(fond)));
    forme.setPalette(p);
    const struct
    {
      TypeValueType Type;
      double Valeur;
      const char* Unite;
    } champs[] = {{vtInteger, 8080, ""}, {vtFloat, 12.5, "mm"}, {vtHours, 37.30, "h"}, {vtTime, 9.05, ""}};
    int y = ScaleToDPI(8);
    for (const auto& c : champs)
    {
      auto* e = new TKVNumericEdit(&forme);
      e->SetValueType(c.Type);
      e->SetValue(c.Valeur);
      e->SetUnitText(c.Unite);
      e->move(ScaleToDPI(8), y);
      y += ScaleToDPI(26);
    }
    auto* masque = new TKVEditMask(&forme);
    masque->SetEditMask("!90\\/90\\/0000;1;_");
    masque->SetButtonGlyph(QString(QChar(0xF073)).toStdString(), clNone);
    masque->setText("14/07/2024");
    masque->setGeometry(ScaleToDPI(8), y, ScaleToDPI(110), masque->height());
    y += ScaleToDPI(26);
    auto* motDePasse = new TKVEditPassword(&forme);
    motDePasse->setText("secret");
    motDePasse->setGeometry(ScaleToDPI(8), y, ScaleToDPI(110), motDePasse->height());
    auto* spin = new TKVSpinEdit(&forme);
    spin->SetMaxValue(50);
    spin->SetIncrement(1);
    spin->SetValue(12);
    spin->setGeometry(ScaleToDPI(160), ScaleToDPI(8), ScaleToDPI(70), spin->height());
    auto* erreur = new TKVNumericEdit(&forme);
    erreur->SetValueType(vtFloat);
    erreur->SetMaxValue(50);
    erreur->move(ScaleToDPI(160), ScaleToDPI(60));
    forme.show();
    forme.activateWindow();
    QApplication::processEvents();
    Enregistrer("entrees", "champs_numeriques", forme.grab().toImage());
    // With its tip (a window of its own, drawn over the picture beside the field).
    erreur->setFocus();
    QApplication::processEvents();
    for (const char c : {'7', '5'})
    {
      QKeyEvent appui(QEvent::KeyPress, Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QChar(c)));
      QApplication::sendEvent(erreur, &appui);
    }
    QApplication::processEvents();
    QImage image = forme.grab().toImage();
    if (TInfoTipWindow* tip = erreur->InfoTip(); tip && tip->isVisible())
    {
      QPainter peintre(&image);
      peintre.drawImage(tip->pos() - forme.pos(), tip->grab().toImage());
    }
    Enregistrer("entrees", "champ_avec_info", image);
    forme.hide();
  }
  {
    QWidget forme;
    forme.resize(ScaleToDPI(420), ScaleToDPI(120));
    auto* barre = new TKVToolBar(&forme);
    barre->setGeometry(0, 0, ScaleToDPI(420), ScaleToDPI(28));
    barre->SetCouleurPolice(EstModeSombre() ? clWhite : CouleurHex(0xC5C5C5));
    barre->SetCouleurFond(EstModeSombre() ? CouleurHex(0x4B4B4B) : CouleurHex(0x1E7751));
    barre->addAction("Fichier");
    QAction* choisi = barre->addAction("Affichage");
    choisi->setCheckable(true);
    choisi->setChecked(true);
    barre->addAction("Outils")->setEnabled(false);
    barre->addAction("Aide");
    auto* pages = new TKVPageControl(&forme);
    pages->addTab(new QLabel("Première page"), "Général");
    pages->addTab(new QLabel("Seconde page"), "Options avancées");
    pages->setGeometry(ScaleToDPI(4), ScaleToDPI(34), ScaleToDPI(412), ScaleToDPI(80));
    Enregistrer("entrees", "barre_outils_onglets", Capturer(forme));
  }
  {
    TKVScrollBox boite;
    boite.resize(ScaleToDPI(200), ScaleToDPI(90));
    for (int i = 0; i < 6; ++i)
    {
      auto* l = new QLabel(QString("Ligne %1 de la boîte de défilement").arg(i + 1), boite.Contenu());
      l->setGeometry(ScaleToDPI(4), ScaleToDPI(4 + 22 * i), ScaleToDPI(240), ScaleToDPI(20));
    }
    Enregistrer("entrees", "boite_defilement", Capturer(boite));
  }
  {
    QWidget proprietaire;
    proprietaire.setGeometry(100, 100, ScaleToDPI(200), ScaleToDPI(22));
    proprietaire.show();
    TAutoCloseListBoxAbstractLinker lien(&proprietaire);
    lien.DropDown(TPoint{0, 0}, {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche", "Férié", "Congé"},
                  ScaleToDPI(200), ScaleToDPI(22), 2);
    QApplication::processEvents();
    Enregistrer("entrees", "liste_autofermante", lien.Liste()->grab().toImage());
    lien.DropDown(TPoint{0, 0}, {}, 0, ScaleToDPI(22), -1);
    QApplication::processEvents();
    Enregistrer("entrees", "liste_autofermante_vide", lien.Liste()->grab().toImage());
    lien.Hide();
  }
}

// The offscreen platform says what it cannot do (raise, grab the keyboard) at each menu: noise here.
// The developers' boxes: a failed assertion's break-point dialog, its confirmation, and the
// refusal to stop without a debugger.
// The month calendar and the date edit: bounds, forbidden weekdays and dates, marked days.
class TMarquesGalerie : public TObjetInterfacable, public virtual IPersonnalisationCalendrier
{
  KV_CLASSE(TMarquesGalerie, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationCalendrier)
  TMarquesGalerie() : TObjetInterfacable(true) {}
  void Initialiser(IGestionCalendrier* AGestion) override
  {
    AGestion->AjouterDateInterdite(Calendrier::EncoderDate(2024, 6, 18));
    AGestion->AjouterPeriodeInterdite(Calendrier::EncoderDate(2024, 6, 26), Calendrier::EncoderDate(2024, 6, 27));
  }
  void RemplirDatesMarquees(TDateTime, TDateTime, TDatesMarquees& ADates, const TypeStyleDateMarquees& AStyleDefaut) override
  {
    ADates[Calendrier::EncoderDate(2024, 6, 7)] = AStyleDefaut;
    TypeStyleDateMarquees examen = AStyleDefaut;
    examen.FontStyles = fsBold;
    examen.FontCouleur = CouleurHex(0xDC001E);
    examen.CouleurBordure = CouleurHex(0xDC001E);
    examen.LargeurBordure = 2;
    ADates[Calendrier::EncoderDate(2024, 6, 21)] = examen;
    ADates[Calendrier::EncoderDate(2024, 7, 2)] = examen;
  }
  void DonnerOptions(double&, bool&, bool&) override {}
};
KV_CLASSE_IMPL(TMarquesGalerie)

void PagesCalendrier()
{
  using Calendrier::EncoderDate;
  {
    QWidget forme;
    forme.setAutoFillBackground(true);
    QPalette p = forme.palette();
    const TColor fond = ColorToRGB(Fond());
    p.setColor(QPalette::Window, QColor(RougeDe(fond), VertDe(fond), BleuDe(fond)));
    forme.setPalette(p);
    auto* cal = new TKVMonthCalendar(&forme);
    cal->SetTodayDefault(false);
    cal->SetRange(EncoderDate(2024, 6, 5), EncoderDate(2024, 7, 20), EncoderDate(2024, 6, 12));
    cal->SetJoursInterdits(JoursDeSemaine({Sun}));
    cal->SetPersonnalisationCalendrier(TRef<IPersonnalisationCalendrier>(Nouveau<TMarquesGalerie>()));
    cal->move(ScaleToDPI(8), ScaleToDPI(8));
    forme.resize(cal->width() + ScaleToDPI(16), cal->height() + ScaleToDPI(16));
    forme.show();
    cal->Zone()->Invalidate();
    QApplication::processEvents();
    Enregistrer("calendrier", "calendrier_bornes_marques", forme.grab().toImage());
    // Every month between the bounds, each with its year, without the year selector.
    cal->SetModeAffichageMois(MAM_TousEntreMinEtMax);
    cal->SetRange(EncoderDate(2024, 11, 15), EncoderDate(2025, 2, 20), EncoderDate(2025, 1, 9));
    forme.resize(cal->width() + ScaleToDPI(16), cal->height() + ScaleToDPI(16));
    cal->Zone()->Invalidate();
    QApplication::processEvents();
    Enregistrer("calendrier", "calendrier_entre_bornes", forme.grab().toImage());
    forme.hide();
  }
  {
    // The date edit, then with its drop-down drawn under it in one picture.
    QWidget forme;
    forme.setGeometry(60, 60, ScaleToDPI(260), ScaleToDPI(60));
    forme.setAutoFillBackground(true);
    QPalette p = forme.palette();
    const TColor fond = ColorToRGB(Fond());
    p.setColor(QPalette::Window, QColor(RougeDe(fond), VertDe(fond), BleuDe(fond)));
    forme.setPalette(p);
    auto* champ = new TKVEditDateCalendar(&forme);
    champ->setGeometry(ScaleToDPI(8), ScaleToDPI(8), ScaleToDPI(130), champ->height());
    champ->SetJoursInterdits(JoursDeSemaine({Sun}));
    champ->SetPersonnalisationCalendrier(TRef<IPersonnalisationCalendrier>(Nouveau<TMarquesGalerie>()));
    champ->SetDateMin(EncoderDate(2024, 6, 5));
    champ->SetDate(EncoderDate(2024, 6, 12));
    forme.show();
    forme.activateWindow();
    QApplication::processEvents();
    Enregistrer("calendrier", "champ_date", forme.grab().toImage());
    champ->DropDown();
    QApplication::processEvents();
    if (TKVPopupMonthCalendar* popup = champ->Popup())
    {
      popup->Zone()->Invalidate();
      const QPoint place = popup->pos() - forme.pos();
      const QImage dessus = popup->grab().toImage();
      const QImage dessous = forme.grab().toImage();
      QImage image(QSize(std::max(forme.width(), place.x() + popup->width()), std::max(forme.height(), place.y() + popup->height())) *
                       dessous.devicePixelRatio(),
                   QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(dessous.devicePixelRatio());
      image.fill(QColor(RougeDe(fond), VertDe(fond), BleuDe(fond)));
      QPainter peintre(&image);
      peintre.drawImage(QPoint(0, 0), dessous);
      peintre.drawImage(place, dessus);
      peintre.end();
      Enregistrer("calendrier", "champ_date_deroule", image);
    }
    champ->CancelDropDown();
    forme.hide();
  }
}

void PagesAidesDebug()
{
  const TypeTextesAssertion t =
      TextesAssertion("la liste des postes doit être triée", "/src/console/lists/KVTreeTabAffList.cpp", 412);
  TypeNomsBoutons noms;
  noms[ID_BOUTON_OUI] = "Arrêter (INT3)";
  noms[ID_BOUTON_NON] = "Continuer";
  noms[ID_BOUTON_ANNULER] = "Tjs ignorer";
  const struct
  {
    const char* Nom;
    std::string Caption, Texte;
    std::uint32_t Flags;
    TypeNomsBoutons Noms;
  } boites[] = {
      {"point_arret", t.Caption, t.Texte, BOITE_OUI_NON_ANNULER | BOITE_ICONE_ARRET, noms},
      {"confirmation", "Confirmation",
       t.Detail + "\r\n\r\n(Cliquez sur \"Non\" pour revenir à l'écran précédent)", BOITE_OUI_NON | BOITE_ICONE_QUESTION, {}},
      {"operation_impossible", "Opération impossible",
       "Aucun débugger n'a été détecté.\r\nVeuiller attacher un debugger au processus actuel.\r\n\r\n/usr/bin/consoral (4242)",
       BOITE_OK | BOITE_ICONE_ARRET, {}},
  };
  for (const auto& b : boites)
  {
    std::unique_ptr<QMessageBox> boite = CreerBoiteMessageBoutons(b.Caption, b.Texte, b.Flags, b.Noms);
    Enregistrer("debug", b.Nom, Capturer(*boite));
  }
}

// --- gardes d'envoi de courriers (begin): the question before mail leaves for outside addresses
void PagesGardesEnvoiCourriers()
{
  const std::vector<std::string> adresses = {"parents.dupont@exemple.fr", "secretariat@college-exemple.org",
                                             "m.martin@exemple.com"};
  std::unique_ptr<QMessageBox> boite = CreerBoiteMessageBoutons(
      LoadResString(ProtectionEnvoiCasParCas_RS_Titre), TProtectionEnvoiCasParCas::TexteConfirmation(adresses),
      TProtectionEnvoiCasParCas::GenreBoite, TypeNomsBoutons{});
  Enregistrer("courriers", "confirmation_adresses_hors_domaine", Capturer(*boite));
}
// --- gardes d'envoi de courriers (end)
// --- parametres internet (begin): the workstation's e-mail settings, a malformed sender
// address in red; the contact address dialog refusing a malformed address.
void PagesParametresInternet()
{
  {
    TypeParametresSmtp p = ParametresSmtpParDefaut().Dupliquer();
    TypeInfoExpediteurSmtp compte = InfoExpediteurSmtpParDefaut().Dupliquer();
    compte.NomEtAdresse = {"Secrétariat", "secretariat@ecole.fr;direction@ecole"};
    compte.AdresseReponse = "reponses@ecole.fr";
    compte.ConserverUneCopie = true;
    compte.AdresseDesCopies = "archives@ecole.fr";
    p.ComptesExpediteur.AjouterInfoExpediteur(compte);
    p.ConfigSmtp.NomServeur = "smtp.ecole.fr";
    p.ConfigSmtp.PortTcpServeur = 587;
    p.ConfigSmtp.Confirmes = true;
    std::unique_ptr<TFicheParametresInternet> fiche(TKVCustomForm::Creer<TFicheParametresInternet>(
        nullptr, nullptr, nullptr, TypeSourceProfilsMessagerie{}, nullptr, nullptr, nullptr, false, nullptr, false, true));
    fiche->SetParametresSmtp(p);
    Enregistrer("courrier", "parametres_internet_adresse_mal_formee", Capturer(*fiche));
    p.ConfigSmtp.NomServeur.clear();
    fiche->SetParametresSmtp(p);
    Enregistrer("courrier", "parametres_internet_sans_serveur", Capturer(*fiche));
  }
  {
    std::unique_ptr<TFicheChangementAdresseContact> fiche(
        TKVCustomForm::Creer<TFicheChangementAdresseContact>(nullptr));
    fiche->SetAdresse("contact@ecole");
    Enregistrer("courrier", "changement_adresse_contact_mal_formee", Capturer(*fiche));
  }
}
// --- parametres internet (end)

// --- courrier/parametres smtp (begin): the SMTP server dialog and the OAuth2 dialog ----------
// The SMTP server dialog (login and password, then OAuth2 with a profile source) and the
// OAuth2 dialog per scenario, with sample predefined registrations in the options.
// Grabbed as a child of a plain window: a shown form keeps within the screen's work area,
// which the offscreen screen at scale 2 makes smaller than these dialogs.
QImage CapturerSansBornes(QWidget& AForme)
{
  QWidget hote;
  const QSize taille = AForme.size();
  AForme.setParent(&hote);
  AForme.move(0, 0);
  AForme.resize(taille);
  AForme.show();
  hote.resize(taille);
  hote.show();
  QApplication::processEvents();
  const QImage image = hote.grab().toImage();
  hote.hide();
  AForme.hide();
  AForme.setParent(nullptr);
  return image;
}

void PagesParametresSmtp()
{
  auto parametres = [](const std::string& AServeur, const std::string& ALogin) {
    TypeParametresSmtp p = ParametresSmtpParDefaut().Dupliquer();
    TypeInfoExpediteurSmtp compte = InfoExpediteurSmtpParDefaut().Dupliquer();
    compte.NomEtAdresse = TypeNomEtAdresseEMail::Create("Secrétariat", "secretariat@college-exemple.org");
    compte.Confirmes = true;
    p.ComptesExpediteur.AjouterInfoExpediteur(compte);
    TypeConfigSmtp& c = p.ConfigSmtp;
    c.NomServeur = AServeur;
    c.PortTcpServeur = 587;
    c.TimeOut = 30000;
    c.AvecAuthentification = true;
    c.Identifiant = TypeLoginChiffre::Create(ALogin);
    c.MotDePasse = TypeMotDePasseChiffre::Create("exemple");
    p.InitialiserValeursChiffrees();
    return p;
  };
  {
    TFicheConfigurationSmtp fiche(nullptr, nullptr, nullptr, nullptr, {}, parametres("smtp.gmail.com", ""), true);
    Enregistrer("courrier", "serveur_smtp_identifiant", CapturerSansBornes(fiche));
  }
  {
    TypeParametresSmtp p = parametres("smtp.college-exemple.org", "secretariat@college-exemple.org");
    p.ConfigSmtp.PortTcpServeur = 465;
    p.ConfigSmtp.TLSImplicite = true;
    p.ConfigSmtp.GenreAuthentification = gasOAuth;
    p.ConfigSmtp.ConfigOAuth.AvecJetons = true;
    TypeProfilMessagerie profil;
    profil.Nom = "Vie scolaire";
    profil.ConfigSmtp = p.ConfigSmtp.Dupliquer();
    TFicheConfigurationSmtp fiche(nullptr, nullptr, nullptr, nullptr, [profil] { return TArrayProfilMessagerie{profil}; },
                                  p, false);
    Enregistrer("courrier", "serveur_smtp_oauth_profils", CapturerSansBornes(fiche));
  }

  const auto anciennes = OptionsCommunProduits.OAuthSmtp;
  auto& o = OptionsCommunProduits.OAuthSmtp;
  o.IdClientKovalin = TypeLoginChiffre::Create("00000000-0000-0000-0000-000000000001").EnHexa();
  o.IdClientMinistere = TypeLoginChiffre::Create("00000000-0000-0000-0000-000000000002").EnHexa();
  o.UrlPlateformeIdentite = "https://identite.fournisseur.example";
  o.RessourceEtendue = "https://messagerie.fournisseur.example";
  o.HoteSmtp = "smtp.fournisseur.example";
  o.DomainesMinistere = "ministere.example";
  auto oauth = [&](const char* ANom, const std::string& AServeur, const std::string& ALogin, bool AScenario,
                   std::function<void(TFicheConfigOAuthSmtp&)> APreparer, std::function<void(TypeConfigOAuthSmtp&)> AConfig) {
    TypeParametresSmtp p = parametres(AServeur, ALogin);
    if (AConfig) AConfig(p.ConfigSmtp.ConfigOAuth);
    p.ConfigSmtp.ConfigOAuth.InitialiserValeursChiffrees();
    TFicheConfigOAuthSmtp fiche(nullptr, nullptr, nullptr, nullptr, p, "", AScenario, nullptr);
    if (APreparer) APreparer(fiche);
    Enregistrer("courrier", ANom, CapturerSansBornes(fiche));
  };
  oauth("oauth_code_predefinie", "smtp.fournisseur.example", "direction@college-exemple.org", false, {}, {});
  oauth("oauth_code_ministere", "smtp.fournisseur.example", "agent@ac.ministere.example", true, {}, {});
  oauth("oauth_peripherique_predefinie", "smtp.fournisseur.example", "direction@college-exemple.org", true,
        [](TFicheConfigOAuthSmtp& AFiche) { AFiche.rbDeviceGrant()->SetChecked(true); }, {});
  oauth("oauth_code_application_propre_jetons", "smtp.college-exemple.org", "direction@college-exemple.org", true, {},
        [](TypeConfigOAuthSmtp& AConfig) {
          AConfig.IdClient = TypeLoginChiffre::Create("mon-application");
          AConfig.SecretClient = TypeMotDePasseChiffre::Create("secret");
          AConfig.PointTermAutorisation = "https://idp.college-exemple.org/authorize";
          AConfig.PointTermJeton = "https://idp.college-exemple.org/token";
          AConfig.Etendue = "smtp offline_access";
          AConfig.Pkce = true;
          AConfig.AvecJetons = true;
          AConfig.JetonAcces = TypeMotDePasseChiffre::Create("a");
          AConfig.JetonActualisation = TypeMotDePasseChiffre::Create("r");
          AConfig.ExpirationJetonAcces = TickCountActuel() + 3600000;
        });
  oauth("oauth_peripherique_application_propre", "smtp.college-exemple.org", "direction@college-exemple.org", true, {},
        [](TypeConfigOAuthSmtp& AConfig) {
          AConfig.Scenario = soaDeviceGrant;
          AConfig.IdClient = TypeLoginChiffre::Create("mon-application");
          AConfig.PointTermPeripherique = "https://idp.college-exemple.org/devicecode";
          AConfig.PointTermJeton = "https://idp.college-exemple.org/token";
          AConfig.Etendue = "smtp offline_access";
        });
  OptionsCommunProduits.OAuthSmtp = anciennes;
}
// --- courrier/parametres smtp (end)
// --- autorisation navigateur (begin): the browser authorisation dialog with its QR code,
// as it opens and after the browser could not be started. Nothing polls: its pace never ticks.
class THorlogeArretee : public TInterfacedObject, public virtual IHorlogeInterrogation
{
  KV_CLASSE(THorlogeArretee, TInterfacedObject)
  KV_INTERFACES(IHorlogeInterrogation)
  void Demarrer(std::int32_t, std::function<void()>) override {}
  void Arreter() override {}
};
KV_CLASSE_IMPL(THorlogeArretee)

void PagesAutorisationNavigateur()
{
  for (const bool erreur : {false, true})
  {
    std::unique_ptr<TFicheLancementAuthNavigateur> f(TKVCustomForm::Creer<TFicheLancementAuthNavigateur>(
        nullptr, "demande-1", "https://passerelle.exemple.test/oauth?code=3f1c2a9e-7b44-4d1e-9a0c-5e6f7a8b9c0d",
        nullptr, nullptr, "/oauth/pull", true, "Content-Type: application/json; charset=utf-8", TBytes{}, 5000,
        nullptr,
        "L'obtention d'un jeton d'autorisation OAuth nécessite votre authentification auprès de votre service de "
        "messagerie.<br/>Par sécurité, cette authentification sera réalisée dans un navigateur externe à "
        "l'application."));
    f->DefinirHorloge(NouveauRef<THorlogeArretee>().get());
    if (erreur)
    {
      const std::string ouvreur = ProgrammeOuverture();
      DefinirProgrammeOuverture("/bin/false");
      f->show();
      QApplication::processEvents();
      f->btnNavigateurClick();
      DefinirProgrammeOuverture(ouvreur);
    }
    Enregistrer("courrier", erreur ? "autorisation_navigateur_erreur" : "autorisation_navigateur", Capturer(*f));
  }
}
// --- autorisation navigateur (end)
// --- profils d'envoi d'e-mails (begin): the server's mail profiles, none chosen then one shown
void PagesProfilsMessagerie()
{
  std::unique_ptr<TFicheGestionProfilsMessagerie> fiche(
      TKVCustomForm::Creer<TFicheGestionProfilsMessagerie>(nullptr, nullptr, nullptr, nullptr, false));
  TArrayProfilMessagerie profils;
  for (const auto& [id, nom, serveur, port] : {std::tuple{"P3", "Vie scolaire", "smtp.college-exemple.fr", 587},
                                               std::tuple{"P1", "Administration", "smtp.office365.com", 587},
                                               std::tuple{"P2", "Annexe du gymnase", "mail.exemple.org", 465}})
  {
    TypeProfilMessagerie p;
    p.Identifiant = id;
    p.Nom = nom;
    p.ConfigSmtp = ParametresSmtpParDefaut().ConfigSmtp;
    p.ConfigSmtp.InitialiserValeursChiffrees();
    p.ConfigSmtp.NomServeur = serveur;
    p.ConfigSmtp.PortTcpServeur = static_cast<std::uint16_t>(port);
    p.ConfigSmtp.TLSImplicite = port == 465;
    p.ConfigSmtp.TimeOut = 30000;
    p.ConfigSmtp.Confirmes = true;
    profils.push_back(p);
  }
  fiche->ChargerProfils(profils);
  // Shown: the list lays itself out on showing. At scale 2 the dialog is larger than the
  // offscreen screen, and is kept within it with its scroll bars, as on such a screen.
  const auto capturer = [&](const char* ANom, bool AModificationAutorisee) {
    fiche->SetModificationAutorisee(AModificationAutorisee);
    Enregistrer("courrier", ANom, Capturer(*fiche));
  };
  capturer("profils_messagerie", true);
  fiche->ListeProfils()->SelectionnerLigne(2);
  fiche->ListeProfilsSurSelection();
  capturer("profils_messagerie_selection", true);
  capturer("profils_messagerie_lecture", false);
}
// --- profils d'envoi d'e-mails (end)

// --- courrier d'assistance (begin): the support mail form, filled, with one attachment
class TPieceGalerie : public TObjetInterfacable, public virtual IPieceJointeCourrierAssistance
{
  KV_INTERFACES(IPieceJointeCourrierAssistance)
public:
  using Heritee = TObjetInterfacable;
  TPieceGalerie() : TObjetInterfacable(true) {}
  bool GetSelectionnee() override { return true; }
  void SetSelectionnee(bool) override {}
  bool EstDisponible() override { return true; }
  bool EstProposee() override { return true; }
  std::string GetDescription() override { return "le journal d'évènements"; }
  std::string GetNomFichier() override { return "JournalEvenements.xml"; }
  bool Ecrire(TStream&) override { return false; }
};

void PagesCourrierAssistance()
{
  // The remembered values go to a registry of the gallery's own.
  QTemporaryDir dossier;
  const char* ancien = std::getenv("XDG_CONFIG_HOME");
  const std::string ancienConfig = ancien ? ancien : "";
  ::setenv("XDG_CONFIG_HOME", dossier.path().toStdString().c_str(), 1);
  {
    auto information = NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo,
                                                                         TypeVersion{2025, 3, 1, 7}, win64, FRANCE);
    TCourrierAssistanceUtile courrier(information.get(), nullptr, nullptr, nullptr, {NouveauRef<TPieceGalerie>()});
    courrier.Init();
    courrier.SetNumeroClient("123456");
    courrier.SetNomExpediteur("Anne Martin");
    courrier.SetNomEtablissement("Lycée Jean Moulin");
    courrier.SetIndicatifTelephone("33");
    courrier.SetNumeroTelephone("0442000000");
    courrier.SetAdresseExpediteur("anne.martin@lycee-exemple.fr");
    courrier.SetObjetDemande("Impression des bulletins");
    courrier.SetDescription("Les bulletins du deuxième trimestre ne s'impriment plus depuis la mise à jour.\r\n"
                            "Le message « Imprimante indisponible » s'affiche.");
    TFicheEnvoiCourrierAssistance fiche(nullptr);
    fiche.Preparer(&courrier, objSansBaseJointe, nullptr);
    // The telephone control lays its lines out when painted: two rounds settle it.
    fiche.show();
    for (int i = 0; i < 2; ++i)
    {
      QApplication::processEvents();
      fiche.PanelTelephone()->repaint();
    }
    Enregistrer("courrier", "courrier_assistance", Capturer(fiche));
  }
  if (ancien)
    ::setenv("XDG_CONFIG_HOME", ancienConfig.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}
// --- courrier d'assistance (end)

// --- html: the viewer with a selection, form fields and a hovered link, zoom 1 and 2 ----------
// --- mise a jour (begin): the update client's prompts -------------------------------------
// The update service's stop request, and the questions and notices the client puts through
// the console's message boxes.
void PagesMiseAJour()
{
  {
    std::unique_ptr<TKVConfirmationNCheckBoxAvecDelai> m(
        TKVCustomForm::Creer<TKVConfirmationNCheckBoxAvecDelai>(nullptr, TKVBDBoutons{KVBCancel, KVBOK}));
    m->SetTexteMessage(LoadResString(ClientSvcMajGraphique_RS_DemandeArret));
    Enregistrer("mise_a_jour", "demande_arret", Capturer(*m));
  }
  const struct
  {
    const char* Nom;
    std::string Texte;
  } questions[] = {
      {"question_telecharger", LoadResString(ClientSvcMajGraphique_RS_TelechargerEtInstaller)},
      {"question_version_obligatoire", LoadResString(ClientSvcMajGraphique_RS_ConnexionImpossible) + "\r\n" +
                                           LoadResString(ClientSvcMajGraphique_RS_VersionDisponible)},
      {"question_plusieurs_processus",
       Format(LoadResString(ClientSvcMajGraphique_RS_PlusieursProcessus_S), {std::string("Consoral")})},
      {"question_version_compatible",
       LoadResString(ClientSvcMajGraphique_RS_ConnexionImpossible) + "\r\n\r\n" +
           Format(LoadResString(ClientSvcMajGraphique_RS_InstallerVersionCompatible_S), {std::string("6.0.0.0")})},
  };
  for (const auto& q : questions)
  {
    std::unique_ptr<TKVConfirmationNCheckBox> m(
        TKVCustomForm::Creer<TKVConfirmationNCheckBox>(nullptr, TKVBDBoutons{KVBYes, KVBNo}));
    m->SetTexteMessage(q.Texte);
    Enregistrer("mise_a_jour", q.Nom, Capturer(*m));
  }
  {
    std::unique_ptr<TKVInformationNCheckBox> m(TKVCustomForm::Creer<TKVInformationNCheckBox>(nullptr, TKVBDBoutons{}));
    m->SetTexteMessage(LoadResString(ClientSvcMajGraphique_RS_DejaDerniereVersion));
    Enregistrer("mise_a_jour", "deja_derniere_version", Capturer(*m));
  }
}
// --- mise a jour (end)

void PagesVisionneuse()
{
  for (const int zoom : {1, 2})
  {
    QWidget fenetre;
    fenetre.resize(460, 300);
    auto* v = new TKVHTMLViewer(&fenetre);
    v->SetBounds(0, 0, 460, 300);
    fenetre.show();
    QApplication::processEvents();
    v->Document().SetZoomFactor(static_cast<float>(zoom));
    v->SetHTML("<p>Le relais <b>Ponteral</b> est connecté depuis ce matin ; les postes de la salle "
               "informatique reçoivent leurs mises à jour.</p>"
               "<p>Voir <a class=\"over\" href=\"https://exemple.test/aide\">la page d'aide</a> pour la suite.</p>"
               "<p>Nom <input type=\"text\" value=\"Dupont\"> <input type=\"button\" value=\"Valider\"></p>"
               "<p><input type=\"checkbox\" checked> archiver <input type=\"radio\" name=\"r\" checked> matin "
               "<input type=\"radio\" name=\"r\"> soir <select><option>tous les postes</option></select></p>"
               "<p><textarea rows=\"2\">Remarque libre</textarea></p>");
    QWidget* zone = v->Zone();
    // The rectangle of the first painted word holding AMot.
    auto mot = [&](const std::string& AMot) {
      for (THtmlContent* n : v->Document().FlatChildNodes())
        if (auto* t = dynamic_cast<THtmlInLine*>(n); t && t->InLineType() == hiText)
          for (std::size_t i = 0; i < t->TextArray().size() && i < t->Rects().size(); ++i)
            if (t->TextArray()[i].find(AMot) != std::string::npos)
            {
              const TRect& r = t->Rects()[i];
              return QPointF((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
            }
      return QPointF(1, 1);
    };
    auto souris = [&](QEvent::Type AType, QPointF APoint, Qt::MouseButton ABouton, Qt::MouseButtons ABoutons) {
      QMouseEvent e(AType, APoint, zone->mapToGlobal(APoint), ABouton, ABoutons, {});
      QApplication::sendEvent(zone, &e);
    };
    // A drag from the second word to the end of the first paragraph's second line, then the link hovered.
    const QPointF de = mot("relais"), a = mot("reçoivent");
    souris(QEvent::MouseButtonPress, de, Qt::LeftButton, Qt::LeftButton);
    souris(QEvent::MouseMove, a, Qt::NoButton, Qt::LeftButton);
    souris(QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::NoButton);
    souris(QEvent::MouseMove, mot("page"), Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();
    Enregistrer("html", "visionneuse_zoom" + std::to_string(zoom), fenetre.grab().toImage());
  }
}

// --- correction: the spell-checking edit, the correction dialog, the word-list editor ----
// French first and the word lists in a folder of their own: the user's are never touched.
void PagesCorrection()
{
  const char* anciens[] = {"XDG_CONFIG_HOME", "LANGUAGE"};
  std::string valeurs[2];
  bool presents[2] = {};
  for (int i = 0; i < 2; ++i)
    if (const char* v = std::getenv(anciens[i]))
    {
      valeurs[i] = v;
      presents[i] = true;
    }
  char modele[] = "/tmp/galerie-motsXXXXXX";
  const std::string dossier = ::mkdtemp(modele) ? modele : "";
  if (dossier.empty()) return;
  ::setenv("XDG_CONFIG_HOME", dossier.c_str(), 1);
  ::setenv("LANGUAGE", "fr_FR", 1);
  const std::string mots = GetUserDictionariesFolder();
  std::filesystem::create_directories(mots + "fr-FR");
  std::filesystem::create_directories(mots + "en-US");
  std::ofstream(mots + "fr-FR/default.dic", std::ios::binary) << "#LID 1036\r\nKovalin\r\nMirelto\r\nPonteral\r\nConsoral\r\n";
  SetCorrectionOrthographiqueAutorisee(true);
  SetLangueCorrectionActive({});
  {
    // Two edits: a misspelt and a repeated word under a caption band; a counter near its limit
    // with the caret's position, the replace mode and the Shift+Enter reminder.
    QWidget fenetre;
    fenetre.resize(460, 250);
    fenetre.setAutoFillBackground(true);
    QPalette p = fenetre.palette();
    p.setColor(QPalette::Window, EnQColor(Fond()));
    fenetre.setPalette(p);
    auto* haut = new TKVSpellRichEdit(&fenetre);
    haut->setGeometry(10, 10, 440, 110);
    haut->SetCaption("Observations du conseil de classe");
    haut->SetShowCaption(true);
    haut->SetMaxLength(500);
    haut->SetTexte("Le le travail est sérieux ; l'élève participe volontier en classe.\r\n"
                   "Voir https://exemple.fr/bulletin pour le détail.");
    auto* bas = new TKVSpellRichEdit(&fenetre);
    bas->setGeometry(10, 130, 440, 110);
    bas->SetWantReturns(false);
    bas->SetMaxLength(60);
    bas->SetTexte("Rendez-vous avec les parents jeudi à 17 h, salle 12, avec M. Dupont.");
    fenetre.show();
    QApplication::processEvents();
    haut->CheckSpelling();
    bas->CheckSpelling();
    QTextCursor c = bas->textCursor();
    c.setPosition(23);
    bas->setTextCursor(c);
    bas->setOverwriteMode(true);
    QApplication::processEvents();
    Enregistrer("correction", "saisie_orthographe", fenetre.grab().toImage());
    fenetre.hide();
  }
  {
    // Embedded in a host of its size: at scale 2 the form would be larger than the gallery's
    // screen, which it never leaves.
    QWidget hote;
    hote.resize(585, 242);
    std::unique_ptr<TFormSpellRichEdit> dialogue(TKVCustomForm::Creer<TFormSpellRichEdit>(
      nullptr, QRect(), 0, 0, "Les élèves ont présenté leur exposé sur la Revolution avec beaucoup d'entousiasme.", 0,
      TOnCountCharProc(), TOnFermerCorrection(), TOnErreurAffichee(), 1));
    dialogue->SetParent(&hote);
    dialogue->setGeometry(0, 0, 585, 242);
    hote.show();
    dialogue->show();
    QApplication::processEvents();
    QTextCursor c = dialogue->Edit()->textCursor();
    c.setPosition(0);
    dialogue->Edit()->setTextCursor(c);
    dialogue->Next();
    QApplication::processEvents();
    Enregistrer("correction", "dialogue_correction", hote.grab().toImage());
    dialogue->SetTexte("Le conseil a a validé le passage en seconde.");
    c = dialogue->Edit()->textCursor();
    c.setPosition(0);
    dialogue->Edit()->setTextCursor(c);
    dialogue->Next();
    QApplication::processEvents();
    Enregistrer("correction", "dialogue_correction_doublon", hote.grab().toImage());
    dialogue.reset();
    hote.hide();
  }
  {
    std::unique_ptr<TFormEditCustomDicts> editeur(TKVCustomForm::Creer<TFormEditCustomDicts>());
    editeur->LBWords()->item(1)->setSelected(true);
    editeur->MettreAJourBoutons();
    Enregistrer("correction", "dictionnaires_personnels", Capturer(*editeur));
  }
  SetLangueCorrectionActive({});
  std::filesystem::remove_all(dossier);
  for (int i = 0; i < 2; ++i)
    if (presents[i])
      ::setenv(anciens[i], valeurs[i].c_str(), 1);
    else
      ::unsetenv(anciens[i]);
}

// --- selection: the pop-up choice form --------------------------------------------------

// A few servers to choose from, some checked from the start.
class TContenuGalerieSelec : public TContenuSelec
{
public:
  bool Charger(TListeSelec*, std::vector<std::int32_t>&, std::vector<std::int32_t>&, std::int32_t& ANbLignes,
               std::uint8_t) override
  {
    ANbLignes = static_cast<std::int32_t>(Noms.size());
    return false;
  }
  bool Valider(TListeSelec*, const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) override { return true; }
  TypeEtatCoche GetEtatCocheInitial(TListeSelec*, std::int32_t ALigne) override
  {
    return ALigne == 1 || ALigne == 4 ? cEtatCoche : ALigne == 6 ? cEtatMixte : cEtatDecoche;
  }
  std::string GetTexteCellule(TListeSelec*, std::int32_t AColonne, std::int32_t ALigne) override
  {
    if (ALigne < 0 || ALigne >= static_cast<std::int32_t>(Noms.size())) return {};
    return AColonne == 0 ? Noms[static_cast<std::size_t>(ALigne)] : std::string();
  }
  std::string GetTexteTitre(TListeSelec*, std::int32_t, TypeLigneTitre) override { return "Serveur"; }
  std::vector<std::string> Noms = {"Lycée Jean Moulin",   "Collège Victor Hugo", "École des Tilleuls",
                                   "Lycée Marie Curie",   "Collège Jules Ferry", "École du Centre",
                                   "Lycée professionnel", "Internat"};
};

void PagesSelectionFiche()
{
  TRef<IGestionSkin> skin;
  TSingletonDictionnaireExtensions::TryGetExtension(skin);
  // The check boxes' pictures.
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  TPossede<TContenuGalerieSelec> contenu(Nouveau<TContenuGalerieSelec>());
  for (const bool avecCustom : {false, true})
  {
    auto* fiche = new TKVSelec(nullptr, "Serveurs", skin ? skin->GetSkinData(1) : nullptr, TRect{});
    QPointer<TKVSelec> vivante(fiche);
    if (avecCustom) fiche->SetBoutonPersonnalise("Nouveau", [](const TRect&) { return cActionNeutre; });
    fiche->ListeSelec()->SetLignesTitres({1.0});
    fiche->SurDimensionnement(fiche->ListeSelec(), ScaleToDPI(320), ScaleToDPI(230));
    fiche->Executer(contenu.get(), OptionsSelec::NonBloquante | OptionsSelec::ResteOuverte | OptionsSelec::HauteurCourante,
                    OptionsListeSelec::ColonneCoche);
    fiche->ListeSelec()->CocherLignes({1, 2, 4});
    QApplication::processEvents();
    Enregistrer("selection", avecCustom ? "fiche_choix_bouton_perso" : "fiche_choix", fiche->grab().toImage());
    fiche->ListeSelec()->DetacherContenu();
    if (vivante) delete fiche;
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- selection: the selection list with the four check states, a grouping line, two
// title rows and the creation line, editable and read only --------------------------
namespace galerie_selection
{
struct TLigneSelection
{
  std::int32_t ValeurTri = 0;
};
KV_RECORD(TLigneSelection, KV_CHAMP(TLigneSelection, ValeurTri))

// Pupils of a class with their option: a grouping line heads the class.
class TContenuGalerie : public TContenuSelec
{
public:
  TContenuGalerie()
  {
    Table.DefinirChampsArbre("", "", "", "ValeurTri", "");
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(Eleves)); ++i)
    {
      TLigneSelection l;
      l.ValeurTri = i;
      Table.Ajouter(l);
    }
  }
  static constexpr const char* Eleves[] = {"Classe de 4e A", "Durand Ana",   "Martin Léo",  "Petit Inès",
                                           "Roux Hugo",      "Moreau Zoé",   "Girard Noah", "Fournier Lina"};
  static constexpr const char* Options[] = {"", "Latin", "Grec", "Latin", "", "Allemand", "Latin", ""};
  TXiTableAffListe<TLigneSelection> Table;

  TRef<IInterfaceurListe> GetInterfaceur() override { return Table.Interfaceur(); }
  bool Valider(TListeSelec*, const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) override { return true; }
  bool Charger(TListeSelec*, std::vector<std::int32_t>& ACoches, std::vector<std::int32_t>&, std::int32_t& ANbLignes,
               std::uint8_t) override
  {
    ANbLignes = static_cast<std::int32_t>(std::size(Eleves));
    ACoches = {5};
    return false;
  }
  bool EstLigneCumul(TListeSelec*, std::int32_t ALigne) override { return ALigne == 0; }
  TypeEtatCoche GetEtatCocheInitial(TListeSelec*, std::int32_t ALigne) override
  {
    switch (ALigne)
    {
      case 0: return cEtatMixte;
      case 1: return cEtatCoche;
      case 2: return cEtatPseudoCoche;
      case 3: return cEtatPseudoMixte;
      default: return cEtatDecoche;
    }
  }
  bool EstCocheBloquee(std::int32_t ALigne) override { return ALigne == 2; }
  std::string GetTexteCellule(TListeSelec*, std::int32_t AColonne, std::int32_t ALigne) override
  {
    if (ALigne < 0 || ALigne >= static_cast<std::int32_t>(std::size(Eleves))) return {};
    return AColonne == 0 ? Eleves[ALigne] : Options[ALigne];
  }
  bool GetOptionsAffichageCellule(TListeSelec*, std::int32_t, std::int32_t ALigne, TypeOptionsAffichageCellule& AOptions) override
  {
    if (ALigne == 0) AOptions.InitCumul(1, false);
    return true;
  }
  std::string GetTexteTitre(TListeSelec*, std::int32_t AColonne, TypeLigneTitre ALigneTitre) override
  {
    if (ALigneTitre == -2) return AColonne == 0 ? "Élèves" : "Langues";
    return AColonne == 0 ? "Nom et prénom" : "Option";
  }
  bool GetOptionsAffichageTitre(TListeSelec*, TypeLigneTitre ALigneTitre, std::int32_t, TypeOptionsAffichageTitre& AOptions) override
  {
    if (ALigneTitre == -2) AOptions.FusionnerCellules({0, 1}, -2, -2);
    return true;
  }
};
}  // namespace galerie_selection

void PagesSelection()
{
  using namespace galerie_selection;
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  for (const bool lectureSeule : {false, true})
  {
    QWidget fenetre;
    fenetre.resize(ScaleToDPI(380), ScaleToDPI(260));
    TPossede<TContenuGalerie> contenu(Nouveau<TContenuGalerie>());
    auto* liste = new TListeSelec(&fenetre, nullptr);
    liste->setGeometry(0, 0, fenetre.width(), fenetre.height());
    liste->SetAlign(alClient);
    liste->SetLignesTitres({1, 1});
    liste->DefinirColonnes({0, 1}, {30, 12});
    std::uint32_t options = OptionsListeSelec::ColonneCoche | OptionsListeSelec::LigneCreation |
                            OptionsListeSelec::BoutonPoubelle | OptionsListeSelec::BoutonCrayon;
    // Read only: nothing can be created, so no creation line.
    if (lectureSeule) options = OptionsListeSelec::ColonneCoche | OptionsListeSelec::LectureSeule;
    liste->Charger(contenu.get(), options);
    liste->ListeChoix()->MettreAJourLibelles();
    Enregistrer("selection", lectureSeule ? "liste_lecture_seule" : "liste_modifiable", Capturer(fenetre));
    delete liste;
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- selection: the grouping band above the list ---------------------------------------
void PagesSelectionRegroupement()
{
  using namespace galerie_selection;
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  QWidget fenetre;
  fenetre.resize(ScaleToDPI(380), ScaleToDPI(260));
  TPossede<TContenuGalerie> contenu(Nouveau<TContenuGalerie>());
  auto* liste = new TListeSelec(&fenetre, nullptr);
  liste->setGeometry(0, 0, fenetre.width(), fenetre.height());
  liste->SetAlign(alClient);
  liste->DefinirColonnes({0, 1}, {30, 12});
  liste->SetChoixRegroupement({"Aucun", "Classe", "Option"}, 1, nullptr);
  liste->Charger(contenu.get(), OptionsListeSelec::ColonneCoche);
  liste->ListeChoix()->MettreAJourLibelles();
  Enregistrer("selection", "liste_regroupement", Capturer(fenetre));
  delete liste;
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- widgets: the phone editor, message boxes with check boxes, a described help
// message, the password rules --------------------------------------------------------------
void PagesWidgetsMessages()
{
  {
    QWidget fond;
    fond.setAutoFillBackground(true);
    QPalette p = fond.palette();
    p.setColor(QPalette::Window, EnQColor(Fond()));
    fond.setPalette(p);
    auto* e = new TKVTelephonesEdit(&fond);
    e->move(ScaleToDPI(8), ScaleToDPI(8));
    e->SetGenreTelephones(TypeGenresTelephones{TGTFixe, TGTMobile});
    e->SetGestionSMS(true);
    e->SetIndicatif(TGTFixe, "33");
    e->SetNumero(TGTFixe, "01 23 45 67 89");
    e->SetIndicatif(TGTMobile, "33");
    e->SetNumero(TGTMobile, "06 12 34 56");
    fond.resize(ScaleToDPI(320), ScaleToDPI(90));
    fond.show();
    QApplication::processEvents();
    e->repaint();
    QApplication::processEvents();
    fond.resize(e->width() + ScaleToDPI(16), e->height() + ScaleToDPI(16));
    Enregistrer("widgets", "telephones_deux_lignes", Capturer(fond));
  }
  {
    std::unique_ptr<TKVConfirmationNCheckBox> m(
        TKVCustomForm::Creer<TKVConfirmationNCheckBox>(nullptr, TKVBDBoutons{KVBYes, KVBNo}));
    m->SetTitreMessage("Suppression de la classe 4e B");
    m->SetTexteMessage("La classe et ses 27 élèves vont être retirés de l'année en cours.");
    m->SetTitreQuestion("Que faire des notes déjà saisies ?");
    m->AjouterUneCheckBox("Archiver les notes (niveau 0)", 0, "archiver", -1, true, {});
    m->AjouterUneCheckBox("Avec les appréciations (niveau 2)", 2, "appreciations", -1, false, {});
    m->AjouterUnRadioButton("Prévenir les professeurs (niveau 2)", 2, "prevenir", -1, true, {});
    m->AjouterUnBouton("Voir les notes", "voir", -1, {});
    m->SetTexteCheckBoxBas("Ne plus poser la question");
    Enregistrer("widgets", "message_cases_niveaux", Capturer(*m));
  }
  {
    const std::string description = R"({"html": {"_T": 23, "V": "<p>Choisissez d'abord la <b>classe</b>, puis l'élève dont vous voulez consulter le dossier.</p><p>La liste ne montre que les élèves de l'année en cours ; les anciens élèves se trouvent dans les <i>archives</i>.</p>"},
        "titre": "Consulter un dossier", "type": 4, "width": 360})";
    TFluxMemoireTexte flux(std::span(reinterpret_cast<const std::uint8_t*>(description.data()), description.size()));
    TKVTraductionEditeur panneau;
    panneau.ChargerFlux(flux);
    if (TKVCustomBoiteDeDialogue* b = panneau.Boite()) Enregistrer("widgets", "message_aide_json", Capturer(*b));
  }
  {
    QWidget fond;
    fond.resize(ScaleToDPI(300), ScaleToDPI(150));
    fond.setAutoFillBackground(true);
    QPalette p = fond.palette();
    p.setColor(QPalette::Window, EnQColor(Fond()));
    fond.setPalette(p);
    // The marks are pictures of the image cache.
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
    auto* v = new TViewerContraintesMDP(&fond);
    const TLignesAAfficher lignes{{Taille, true}, {Chiffre, false}, {Lettre, true}, {Special, false}, {MajMin, true},
                                  {Login, true}, {NouveauMDP, false}};
    v->AfficherContraintes(8, lignes, {});
    Enregistrer("widgets", "contraintes_mdp_sans_marques", Capturer(*v));
    v->AfficherContraintes(8, lignes, TOptionsAffichageContraintes{oacMarques});
    Enregistrer("widgets", "contraintes_mdp_marques", Capturer(*v));
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  }
}

// --- widgets/saisie_cellule, widgets/saisie_heure: in-place inputs over a list cell ---------
void PagesWidgetsSaisiesEnPlace()
{
  exemples::TContenuExemple contenu;
  contenu.Noms = {"Ana Durand", "Léo Martin", "Inès Petit", "Hugo Roux"};
  contenu.Classes = {"6e A", "5e B", "4e A", "3e C"};
  exemples::TListeExemple l(contenu, ScaleToDPI(12));
  TKovalinListe& g = l.G();
  // The input runs its own loop: a timer types into the field, takes the picture, then
  // leaves the input.
  auto photographier = [&](const char* ANom, const char* ATexte, std::function<void()> AOuvrir) {
    QTimer minuterie;
    minuterie.setInterval(10);
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
      IControleDynamiqueSaisie* c = TSingletonGestionSaisies::ControleDynamiqueSaisie();
      if (!c || !c->EnSaisie()) return;
      minuterie.stop();
      auto* champ = static_cast<QLineEdit*>(c->Handle());
      champ->setText(QString::fromUtf8(ATexte));
      champ->setCursorPosition(static_cast<int>(champ->text().size()));
      QApplication::processEvents();
      Enregistrer("widgets", ANom, l.Fenetre.grab().toImage());
      TSingletonGestionSaisies::SortirSiEnSaisie(true);
    });
    minuterie.start();
    AOuvrir();
  };
  photographier("saisie_cellule", "Inès Petitot", [&] {
    std::string texte = "Inès Petit";
    TypeToucheDeValidation touche;
    OuvrirSaisieSurCellule(&g, 1, 4, 0, false, true, nullptr, touche, texte, nullptr);
  });
  photographier("saisie_heure", "830", [&] {
    double heure = 8.0 / 24;
    std::string texte;
    TypeToucheDeValidation touche;
    SaisirHeure(&g, g.CellRect(2, 3), touche, heure, texte);
  });
  l.Fenetre.hide();
}

// --- onglets: the display tab strip, a hovered tab, its menu ----------------------------------
void PagesOngletsAffichage()
{
  TCollectionAffichage collection;
  struct
  {
    const char* Id;
    const char* Libelle;
    TJeuxCouleurs Jeu;
  } groupes[] = {{"eleves", "Élèves", JeuCouleursBleu()},
                 {"notes", "Notes et compétences", JeuCouleursFramboise()},
                 {"absences", "Absences", JeuCouleursCitrouille()},
                 {"agenda", "Agenda", JeuCouleursLavande()}};
  for (const auto& g : groupes)
  {
    auto* o = new TGroupeDeTravail(&collection, g.Id, g.Jeu);
    o->SetCaption(g.Libelle);
  }
  TObjetAffichage* notes = collection.GetItemFromID("notes");
  auto* enfants = new TCollectionAffichage(notes);
  notes->AffecterCollectionEnfants(enfants);
  (new TObjetAffichage(enfants, "saisie"))->SetCaption("Saisie des notes");
  (new TObjetAffichage(enfants, "bulletins"))->SetCaption("Bulletins");
  new TObjetAffichage(enfants, "bilans");
  collection.SetObjetAffichageCourant(collection.GetItemFromID("eleves"));
  QWidget fenetre;
  fenetre.resize(620, 130);
  fenetre.setAutoFillBackground(true);
  QPalette palette = fenetre.palette();
  palette.setColor(QPalette::Window, EnQColor(Fond()));
  fenetre.setPalette(palette);
  auto* strip = new TKVControleCollectionAffichage(&fenetre);
  strip->setGeometry(0, 0, 620, 30);
  strip->SetCollection(&collection);
  fenetre.show();
  QApplication::processEvents();
  TGraphicTab* survol = strip->GetOngletParID("notes");
  survol->Entrer();
  Enregistrer("onglets", "bande_onglet_survole", strip->grab().toImage());
  // The hovered tab's menu of sub-objects, under it (one without caption).
  survol->OuvrirMenu(survol->mapToGlobal(survol->rect().center()));
  QApplication::processEvents();
  QImage image(620, 130, QImage::Format_ARGB32);
  image.fill(EnQColor(Fond()));
  {
    QPainter p(&image);
    p.drawImage(0, 0, strip->grab().toImage().scaled(620, 30));
    if (QMenu* menu = survol->Menu())
      p.drawImage(survol->x(), 30, menu->grab().toImage().scaled(menu->size()));
  }
  Enregistrer("onglets", "bande_menu_sous_objets", image);
  if (QMenu* menu = survol->Menu()) menu->close();
  QApplication::processEvents();
  survol->Quitter();
  TUTabTimer::Instance().Arreter();
  // Narrow: every tab but the current one shrunk.
  strip->setGeometry(0, 0, 300, 30);
  QApplication::processEvents();
  Enregistrer("onglets", "bande_etroite", strip->grab().toImage());
  fenetre.hide();
}

// --- transfert (begin): the transfer list, elements on both sides, the destination's arrows
class TColonneTransfertGalerie : public TInfoColonne
{
public:
  TColonneTransfertGalerie(TKVSkinTransfert* ATransfert, bool ADestination, std::vector<std::string> ANoms)
      : TInfoColonne("nom", "Élève", "Élève", 120, "", false, nullptr),
        FTransfert(ATransfert),
        FDestination(ADestination),
        FNoms(std::move(ANoms))
  {
  }
  void DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override
  {
    std::uint32_t e = 0;
    const std::int32_t ligne = ARow - Grille()->FixedRows() + 1;
    if ((FDestination ? FTransfert->ElementDestination(ligne, e) : FTransfert->ElementOrigine(ligne, e)) &&
        e < FNoms.size())
      Grille()->DrawStdCell(ARect, FNoms[e], AState);
  }

private:
  TKVSkinTransfert* FTransfert;
  bool FDestination;
  std::vector<std::string> FNoms;
};

void PagesTransfert()
{
  const std::vector<std::string> noms = {"Adam Bernard", "Chloé Dubois",   "Emma Fontaine", "Gabriel Henry",
                                         "Inès Jacob",   "Jules Klein",    "Léa Martin",    "Nathan Olivier",
                                         "Zoé Perrin",   "Hugo Roussel"};
  QWidget fenetre;
  fenetre.resize(520, 230);
  fenetre.setAutoFillBackground(true);
  QPalette palette = fenetre.palette();
  palette.setColor(QPalette::Window, EnQColor(Fond()));
  fenetre.setPalette(palette);
  auto* t = new TKVSkinTransfert(&fenetre);
  t->setGeometry(0, 0, 520, 230);
  t->AjouterColonne(false, std::make_unique<TColonneTransfertGalerie>(t, false, noms));
  t->AjouterColonne(true, std::make_unique<TColonneTransfertGalerie>(t, true, noms));
  for (std::uint32_t e : {0u, 2u, 3u, 5u, 7u, 9u}) t->AjouterOrigine(e);
  for (std::uint32_t e : {8u, 1u, 4u, 6u}) t->AjouterDestination(e);
  t->SetOnMoveItem([t](TObject*, std::uint32_t AInf, std::uint32_t ASup) {
    const TypeListe<std::uint32_t> d = t->GetElementsDestination();
    t->DeplacerElementDestination(d.IndexOf(AInf), d.IndexOf(ASup));
  });
  t->Rafraichir();
  fenetre.show();
  QApplication::processEvents();
  t->Disposer();
  // One line chosen on the right: "<<" and both arrows enabled.
  t->ListeDestination()->SelectionnerLigne(2);
  t->ListeDestination()->MettreAJourBoutons();
  t->MettreAJourBoutons();
  QApplication::processEvents();
  Enregistrer("transfert", "liste_transfert", fenetre.grab().toImage());
  fenetre.hide();
}
// --- transfert (end)

// --- impression (begin): the print design panel, its layout and content tabs, its form ----
void PagesImpression()
{
  const std::vector<std::string> noms = {"Nom", "Prénom", "Classe", "Né(e) le", "Régime", "Option"};
  auto remplir = [&](TKVSkinImprimanteListeDesign& APanneau) {
    TKVSkinTransfert* t = APanneau.EdtSelection();
    t->AjouterColonne(false, std::make_unique<TColonneTransfertGalerie>(t, false, noms));
    t->AjouterColonne(true, std::make_unique<TColonneTransfertGalerie>(t, true, noms));
    for (std::uint32_t e : {4u, 5u}) t->AjouterOrigine(e);
    for (std::uint32_t e : {0u, 1u, 2u, 3u}) t->AjouterDestination(e);
    t->Rafraichir();
  };
  auto organiseur = [&]() {
    auto* org = new TKVSkinListeParametrable();
    org->Loaded();
    const std::int32_t millimetres[] = {60, 45, 30, 45};
    for (int i = 0; i < 4; ++i)
    {
      auto colonne = std::make_unique<TInfoColonne>(noms[static_cast<std::size_t>(i)], noms[static_cast<std::size_t>(i)],
                                                    noms[static_cast<std::size_t>(i)], 50, "", false, nullptr);
      colonne->LargeurMM = millimetres[i] * 10;
      org->Liste().AjouterColonne(std::move(colonne));
    }
    org->SetLargeurImprimableMM(180);
    return org;
  };
  auto preparer = [&](TKVSkinImprimanteListeDesign& APanneau) {
    APanneau.SetOnDefinirContenuListe([&](TObject*, TKVSkinTransfert*) { remplir(APanneau); });
    APanneau.Loaded();
    // The host shows the printer's options.
    APanneau.RBSortieImprimante()->SetChecked(true);
    APanneau.PanelImprimante()->raise();
    APanneau.SetContenu_Affichage(true);
  };

  QWidget fenetre;
  fenetre.resize(ScaleToDPI(640), ScaleToDPI(700));
  auto* panneau = new TKVSkinImprimanteListeDesign(&fenetre);
  panneau->setGeometry(0, 0, ScaleToDPI(640), ScaleToDPI(700));
  preparer(*panneau);
  panneau->SetListeParametrable(organiseur());
  fenetre.show();
  QApplication::processEvents();
  Enregistrer("impression", "panneau_mise_en_page", fenetre.grab().toImage());
  panneau->PageControle()->setCurrentIndex(1);
  QApplication::processEvents();
  Enregistrer("impression", "panneau_contenu", fenetre.grab().toImage());
  // The e-mail and PDF targets, as a host shows them.
  panneau->RBSortieEmail()->SetChecked(true);
  panneau->PanelEmail()->raise();
  QApplication::processEvents();
  Enregistrer("impression", "cible_email", panneau->GBSortieImpression()->grab().toImage());
  panneau->RBSortiePDF()->SetChecked(true);
  panneau->PanelPDF()->raise();
  QApplication::processEvents();
  Enregistrer("impression", "cible_pdf", panneau->GBSortieImpression()->grab().toImage());
  fenetre.hide();

  // The form fitted to a panel without the data choice.
  auto* forme = TKVCustomForm::Creer<TKVSkinFormImpression>(nullptr, "Impression de la liste des élèves", nullptr);
  forme->SetCaption("Impression de la liste des élèves");
  forme->SetClientWidth(ScaleToDPI(640));
  auto* dans = new TKVSkinImprimanteListeDesign(forme);
  preparer(*dans);
  dans->SetAvecChoixDonnees(false);
  forme->AjusterHauteur();
  forme->show();
  QApplication::processEvents();
  forme->AjusterHauteur();
  QApplication::processEvents();
  Enregistrer("impression", "fiche_impression", forme->grab().toImage());
  forme->hide();
  delete forme;
}
// --- impression (end)
// --- apercu impression (begin): the preview with its thumbnails, the envelope frame of a
// postal letter, the report options of the sample reports, the page-range dialog ----------
void PagesApercuImpression()
{
  // The form shown as the caller would, grabbed once laid out, closed without sending.
  auto capturer = [](TFicheApercuImp& AFiche, const std::string& ANom, const std::function<void()>& AAvant) {
    AFiche.show();
    QApplication::processEvents();
    AAvant();
    QApplication::processEvents();
    Enregistrer("impression", ANom, AFiche.grab().toImage());
    AFiche.hide();
  };
  {
    // Four pages of framed text; the second is shown, its thumbnail framed.
    auto rapport = rapport_test::CreerRapportPages(2, 2);
    rapport->LancerApercu();
    TFicheApercuImp fiche;
    fiche.SetRapport(rapport.get());
    fiche.SetTypeCible(impCiblePDF);
    capturer(fiche, "apercu_miniatures", [&] {
      fiche.resize(ScaleToDPI(740), ScaleToDPI(520));
      QApplication::processEvents();
      fiche.BoutonZoomAjusteClick();
      fiche.BoutonPageSuivClick();
    });
    capturer(fiche, "apercu_zoom_largeur", [&] { fiche.BoutonZoomLargeurClick(); });
    rapport->LibererApercu();
  }
  {
    // Two letters in portrait for the postal service: the first of 2 sheets has the
    // envelope frame, the second of 6 sheets has none.
    auto rapport = rapport_test::CreerRapportCourrier({2, 6});
    rapport->LancerApercu();
    TFicheApercuImp fiche;
    fiche.SetRapport(rapport.get());
    fiche.SetTypeCible(impCibleMaileva);
    capturer(fiche, "apercu_cadre_enveloppe", [&] {
      fiche.resize(ScaleToDPI(740), ScaleToDPI(520));
      QApplication::processEvents();
      fiche.EditZoom()->SetValue(80);
    });
    capturer(fiche, "apercu_lettre_epaisse", [&] {
      fiche.AfficherPage(3, true);
      fiche.BoutonZoomAjusteClick();
    });
    rapport->LibererApercu();
  }
  {
    // The report options the samples set: header with date and page, footer lines, the
    // page numbers 1/n and the demonstration banner, in landscape.
    auto rapport = rapport_test::CreerRapportPages(1, 3, poLandscape);
    rapport_test::AppliquerOptionsExemple(*rapport);
    rapport->LancerApercu();
    TFicheApercuImp fiche;
    fiche.SetRapport(rapport.get());
    fiche.SetTypeCible(impCibleImprimante);
    capturer(fiche, "apercu_options", [&] {
      fiche.resize(ScaleToDPI(740), ScaleToDPI(520));
      QApplication::processEvents();
      fiche.BoutonZoomAjusteClick();
    });
    rapport->LibererApercu();
  }
  {
    TFicheApercuImpConfiguration dialogue;
    dialogue.Document().SetNombrePage(12);
    dialogue.Document().SetPageCourante(4);
    dialogue.Document().SetNombreCopie(2);
    dialogue.show();
    QApplication::processEvents();
    Enregistrer("impression", "pages_a_imprimer", dialogue.grab().toImage());
    dialogue.hide();
  }
}
// --- apercu impression (end)
// --- formes_support: the support access list with marked lines, the legal notices ----------
// The accesses a manager would hand out.
class TGestionnaireTokensGalerie : public TObjetInterfacable, public virtual IGestionnaireListeTokenSAV
{
  KV_CLASSE(TGestionnaireTokensGalerie, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireListeTokenSAV)
  TGestionnaireTokensGalerie() : TObjetInterfacable(true) {}
  void ChargerTokens(TTableAffTokenSAV& ATable) override
  {
    const struct
    {
      const char* Genre;
      const char* Nom;
      const char* Prenom;
      double Fin;
    } lignes[] = {{"Technicien", "Durand", "Alice", 46010.5},  {"Commercial", "Bernard", "Hugo", 46002.25},
                  {"Technicien", "Arnaud", "Léa", 46030.75},   {"Formateur", "Martin", "Paul", 46001.5},
                  {"Technicien", "Caron", "Zoé", 46020.5},     {"Formateur", "Lefèvre", "Inès", 46015.5},
                  {"Commercial", "Moreau", "Jules", 46040.5}};
    for (const auto& l : lignes)
    {
      TypeTokenSAV t;
      t.GenreRessource = l.Genre;
      t.Nom = l.Nom;
      t.Prenom = l.Prenom;
      t.DateFinValidite = l.Fin;
      ATable.Ajouter(t);
    }
  }
  void AppliquerSuppressions(TTableAffTokenSAV&) override {}
};
KV_CLASSE_IMPL(TGestionnaireTokensGalerie)

void PagesFormesSupport()
{
  {
    TRef<TGestionnaireTokensGalerie> gestionnaire = NouveauRef<TGestionnaireTokensGalerie>();
    TFicheListeTokenSAV fiche(nullptr);
    fiche.SetGestionnaire(TRef<IGestionnaireListeTokenSAV>(gestionnaire.get()));
    fiche.show();
    QApplication::processEvents();
    Enregistrer("formes_support", "acces_assistance", fiche.grab().toImage());
    // One line marked (gone from the list, "Annuler" enabled), two others selected.
    TKovalinListe& grille = fiche.ListeTokenSAV()->Grille();
    grille.SelectionnerLigne(2);
    fiche.SupprimerSelection();
    grille.DeselectionnerTout();
    grille.SelectionnerLigne(1);
    grille.SelectionnerLigne(3);
    fiche.ListeTokenSAV()->MettreAJourLibelles();
    QApplication::processEvents();
    Enregistrer("formes_support", "acces_assistance_marques", fiche.grab().toImage());
    fiche.hide();
  }
  for (const auto& [nom, selection, produit] :
       {std::tuple{"mentions_legales", 3, ""}, std::tuple{"mentions_legales_selection1", 1, "Consoral"}})
  {
    TFicheMentionsLegales fiche(nullptr);
    fiche.Configurer(static_cast<std::uint8_t>(selection), produit);
    Enregistrer("formes_support", nom, Capturer(fiche));
  }
}

// --- forms: the language choice, the active language selected and none selected, from a
// language configuration of three languages (the texts stay the built-in ones) ---------
void PagesChoixLangue()
{
  QTemporaryDir dossier;
  const std::string lng = (dossier.path() + QStringLiteral("/galerie.lng")).toStdString();
  {
    std::ofstream(lng) << "[Module_A]\nFichier=galerie.kvl\nLangues=1036,1033,1031\nLangueParDefaut=1036\n";
    std::ofstream((dossier.path() + QStringLiteral("/galerie.kvl")).toStdString());
  }
  ActiverTraduction(lng);
  DefinirTraducteurRessources(nullptr);
  TRef<IInformationApplication> information;
  const bool sansInformation = !TryGetInformationApplication(information);
  if (sansInformation)
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID,
                                                       TRef<IInterface>(CreerInformationApplicationConsole().get()));
  for (const bool active : {true, false})
  {
    std::unique_ptr<TFicheChoixLangue> fiche(TKVCustomForm::Creer<TFicheChoixLangue>(nullptr, 1));
    if (!active) fiche->CBLangues()->setCurrentIndex(-1);
    Enregistrer("formes", active ? "choix_langue" : "choix_langue_sans_choix", Capturer(*fiche));
  }
  if (sansInformation) TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  TSingletonDictionnaireTraductions::Liberer();
}
// --- end of the language choice form ---

// --- assistance: the support window with a sample source (and without one), the main
// screen's top bar with its round buttons and Assistance button, active, inactive and
// hovered ------------------------------------------------------------------------------
namespace galerie_assistance
{
TRef<assistance_essai::TFournisseurEssai> SourceExemple()
{
  auto f = NouveauRef<assistance_essai::TFournisseurEssai>();
  f->NomImageEntete = "LogoKovalinFairePatienter";
  f->NbQuestions = 6;
  f->TextesQuestions = {"Ancienne nouvelle", "Nouvelle version de la console", "Maintenance du 12 janvier",
                        "Les sauvegardes automatiques", "Webinaire : les accès à distance",
                        "Sécurité : renouveler les certificats"};
  f->NbReponses = 7;
  f->TextesReponses = {"Installer la console", "Ajouter un serveur", "Gérer les comptes", "Sauvegarder",
                       "Restaurer une base", "Configurer le relais", "Mettre à jour"};
  f->NbServices = 3;
  f->TextesServices = {"Contacter l'assistance", "Prendre rendez-vous", "Suivre mes demandes"};
  f->Pieds = {{"Aide en ligne", cfFlat},
              {"Forum", cfFlat},
              {"Conditions d'utilisation", cfLien},
              {"Accès temporaires", cfLien, GVAA_VisibleDisabled}};
  return f;
}
}  // namespace galerie_assistance

// --- debogueurs (begin)
// The spy's property panel, as a host with one control shows it.
class THoteGalerieF11 : public IHoteProprietesF11
{
public:
  QWidget* ControleCourant() const override { return Controle; }
  std::vector<QWidget*> ControlesSelectionnes() const override { return {Controle}; }
  TWCtrlFrameRect::TDrawingType DrawingType() const override { return TWCtrlFrameRect::dtNone; }
  void SetDrawingType(TWCtrlFrameRect::TDrawingType) override {}
  void MontrerOverlay(QWidget*) override {}
  void MasquerOverlay() override {}
  void RepeindreArbre() override {}
  void Reselectionner(const std::vector<QWidget*>&) override {}
  QWidget* Controle = nullptr;
};

void PagesDebogueurs()
{
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  {
    // The HTML tree debugger on a sample document, one block drawn 6 pixels below its place.
    QWidget fenetre;
    fenetre.resize(ScaleToDPI(420), ScaleToDPI(200));
    auto* v = new TKVHTMLViewer(&fenetre);
    v->SetBounds(0, 0, ScaleToDPI(420), ScaleToDPI(200));
    fenetre.show();
    v->SetHTML("<div id=\"titre\" style=\"background-color: #E0F0FF; color: #003060;\"><b>Titre</b></div>"
               "<table border=\"1\"><tr><td>a</td><td style=\"color: red;\">b</td></tr></table>"
               "<p>Un paragraphe avec un <a href=\"https://exemple.fr\">lien</a>.</p>");
    QApplication::processEvents();
    TKVHtmlDebugger debogueur(nullptr, v);
    debogueur.resize(ScaleToDPI(640), ScaleToDPI(480));
    debogueur.Charger();
    for (THtmlContent* n : v->Document().FlatChildNodes())
      if (n->Id() == "titre" && !n->Rects().empty())
      {
        std::vector<TRect> r = n->Rects();
        r[0].Top += 6;
        r[0].Bottom += 6;
        n->DefinirRects(r);
      }
    debogueur.MarquerDecalages();
    Enregistrer("diagnostics", "debogueur_html", Capturer(debogueur));
    fenetre.hide();
  }
  {
    // What a sample panel draws, as the spy shows it.
    const bool avant = OptionsLibrairies.EspionStructureKovalin;
    OptionsLibrairies.EspionStructureKovalin = true;
    QWidget echantillon;
    echantillon.resize(ScaleToDPI(200), ScaleToDPI(60));
    auto* bouton = new TKVFlatBoutonImage(&echantillon);
    bouton->SetPicto(C_icon_bug, clNone);
    bouton->setGeometry(4, 4, ScaleToDPI(32), ScaleToDPI(32));
    auto* coche = new TKVFlatBoutonImage(&echantillon);
    coche->SetImageRessource("CocheVerte");
    coche->setGeometry(ScaleToDPI(44), 4, ScaleToDPI(32), ScaleToDPI(32));
    echantillon.show();
    QApplication::processEvents();
    const std::string rapport = RapportImagesControle(&echantillon, false);
    OptionsLibrairies.EspionStructureKovalin = avant;
    echantillon.hide();
    TKVHTMLViewer vue;
    vue.resize(ScaleToDPI(420), ScaleToDPI(220));
    vue.SetHTML(rapport.empty() ? "(rien)" : rapport);
    Enregistrer("diagnostics", "rapport_images", Capturer(vue));
  }
  {
    // The property panels on a label whose font colour is its background's.
    QWidget fenetre;
    fenetre.resize(ScaleToDPI(900), ScaleToDPI(420));
    auto* bas = new QWidget(&fenetre);
    auto* droite = new QWidget(&fenetre);
    bas->setGeometry(0, 0, ScaleToDPI(500), ScaleToDPI(420));
    droite->setGeometry(ScaleToDPI(500), 0, ScaleToDPI(400), ScaleToDPI(420));
    QWidget echantillon;
    auto* libelle = new TKVLabel(&echantillon);
    libelle->SetCaption("Exemple");
    libelle->SetName("LblExemple");
    libelle->SetHint("Une bulle");
    TKVControle::De(libelle)->SetColor(0x00C000);
    libelle->Font().SetColor(0x00C000);
    libelle->AppliquerFont();
    THoteGalerieF11 hote;
    hote.Controle = libelle;
    TPanneauProprietesF11 panneau(hote, bas, droite);
    panneau.RafraichirProprietes();
    Enregistrer("diagnostics", "panneau_proprietes", Capturer(fenetre));
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- debogueurs (end)

void PagesAssistance()
{
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  TRef<IGestionSkin> skin = NouveauRef<TGestionSkin>(nullptr);
  skin->SetJeuxCouleursCourant(JeuCouleursBleuOcean());
  {
    TRef<assistance_essai::TFournisseurEssai> source = galerie_assistance::SourceExemple();
    std::unique_ptr<TFicheAssistance> fiche(TKVCustomForm::Creer<TFicheAssistance>(nullptr, skin.get(), source.get()));
    // Grabbed unshown: larger than the offscreen screen, shown it would be kept within it.
    Enregistrer("assistance", "fiche_assistance", fiche->grab().toImage());
  }
  {
    std::unique_ptr<TFicheAssistance> fiche(TKVCustomForm::Creer<TFicheAssistance>(nullptr, skin.get(), nullptr));
    Enregistrer("assistance", "fiche_assistance_sans_source", fiche->grab().toImage());
  }
  {
    TRef<assistance_essai::TFournisseurEssai> source = galerie_assistance::SourceExemple();
    QWidget fenetre;
    fenetre.resize(ScaleToDPI(560), ScaleToDPI(60));
    const barre_essai::TBarreEcran barre = barre_essai::ConstruireBarre(&fenetre, skin.get(), source.get());
    TKVControle::AlignerControles(barre.Barre);
    for (const bool actif : {true, false})
    {
      barre.Activation(actif);
      fenetre.show();
      QApplication::processEvents();
      Enregistrer("assistance", actif ? "barre_active" : "barre_inactive", barre.Barre->grab().toImage());
    }
    // The Assistance button under the mouse: its caption in the set's middle shade.
    barre.Activation(true);
    QEnterEvent entree(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(barre.Assistance, &entree);
    QMouseEvent deplacement(QEvent::MouseMove, QPointF(4, 4), QPointF(4, 4), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(barre.Assistance, &deplacement);
    QApplication::processEvents();
    Enregistrer("assistance", "barre_assistance_survolee", barre.Barre->grab().toImage());
    fenetre.hide();
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- saisie de valeurs et à propos (begin)
// The about box per country, the value input per kind, the HTML error frame.
void PagesDialoguesShellValeurs()
{
  TRef<IGestionSkin> skin = NouveauRef<TGestionSkin>(nullptr);
  skin->SetJeuxCouleursCourant(JeuCouleursBleuOcean());
  for (const TypePaysDistribution pays : {FRANCE, ITALIE, BELGIQUE})
  {
    TRef<IInformationApplication> info =
        NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo, TypeVersion{}, win64, pays);
    std::unique_ptr<TFicheAProposDeUlvane> fiche(new TFicheAProposDeUlvane(nullptr));
    fiche->Initialiser(info.get());
    Enregistrer("apropos", "fiche_" + CodePaysDistribution(pays), Capturer(*fiche));
  }
  const std::vector<std::string> jours{"Lundi", "Mardi", "Mercredi", "Jeudi"};
  const std::int32_t entier = 12;
  const std::int64_t grand = 99999999999;
  const double reel = 3.14159, date = 46000.5;
  const std::string texte = "Une valeur";
  const std::uint8_t ensemble[4] = {0x2A, 0, 0, 0};
  struct
  {
    const char* Nom;
    std::uint8_t Genre;
    const void* Valeur;
    std::vector<std::string> Libelles;
    std::int32_t Decalage, Taille;
  } genres[] = {{"entier", gsdEntier, &entier, {}, 0, 0},       {"entier_libelles", gsdEntier, &entier, jours, 10, 0},
                {"int64", gsdInt64, &grand, {}, 0, 0},          {"reel", gsdReel, &reel, {}, 0, 0},
                {"chaine", gsdChaine, &texte, {}, 0, 0},        {"ensemble_texte", gsdEnsemble, ensemble, {}, 0, 4},
                {"ensemble_coches", gsdEnsemble, ensemble, jours, 1, 4}, {"date", gsdDateHeure, &date, {}, 0, 0}};
  for (const auto& g : genres)
  {
    TFrameDeSaisieDiverse cadre;
    std::unique_ptr<TKVBoiteDeDialogueGenerale> boite(TKVCustomForm::Creer<TKVBoiteDeDialogueGenerale>(
        nullptr, TKVBDBoutons{KVBCancel, KVBOK}, std::string("Valeur (") + g.Nom + ")", &cadre));
    cadre.Initialiser(g.Genre, g.Valeur, g.Libelles, g.Decalage, g.Taille);
    boite->SetTailleContenu(std::max(cadre.width(), ScaleToDPI(300)), cadre.height());
    boite->Ajuster(true);
    Enregistrer("saisie_diverse", g.Nom, Capturer(*boite));
  }
  {
    TFrameAfficHtml cadre;
    cadre.SetExplication("Le service de mise à jour n'a pas pu être joint.");
    cadre.SetMessageErreur("Connexion refusée (111)");
    cadre.SetHtml("<p><b>Détail</b> : la requête <i>GET /maj</i> a échoué.</p><ul><li>Vérifiez le service.</li></ul>");
    std::unique_ptr<TKVBoiteDeDialogueGenerale> boite(TKVCustomForm::Creer<TKVBoiteDeDialogueGenerale>(
        nullptr, TKVBDBoutons{KVBFermer}, std::string("Échec"), &cadre));
    boite->SetTailleContenu(cadre.width(), cadre.height());
    Enregistrer("saisie_diverse", "erreur_html", Capturer(*boite));
  }
  {
    // The options editor on the console's three sets, in tree and flat modes.
    TKVFicheParametrageKovalin* fiche = TKVFicheParametrageKovalin::OuvrirEditeurOptions(
        {new TOptionsWrapperAdminServeur(), new TOptionsWrapperCommunProduits(), new TOptionsWrapperLibrairies()},
        "Options dynamiques", true);
    QApplication::processEvents();
    Enregistrer("options", "editeur_arbre", fiche->grab().toImage());
    fiche->OnBoutonNiveauClick();
    QApplication::processEvents();
    Enregistrer("options", "editeur_plat", fiche->grab().toImage());
    fiche->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
// --- saisie de valeurs et à propos (end)
// --- end of the support window and the top bar ---

// --- serveurs: the login dialog, the first super-administrator dialog, the lock button (begin) ---
namespace galerie_serveurs
{
// The lock machinery with one flag for the active entity.
class VerrouGalerie : public TCustomVerrouillageAdmin
{
public:
  VerrouGalerie() : TCustomVerrouillageAdmin(nullptr) {}
  bool Verrou = true;
  bool EstVerrouille() override { return Verrou; }

protected:
  void AppliquerVerrouillage(bool AVerrou, bool) override { Verrou = AVerrou; }
  bool EstToutVerrouille() override { return Verrou; }
};
}  // namespace galerie_serveurs

void PagesServeurs()
{
  // The login dialog, prefilled with the last login, the password being typed.
  TDlgVerificationMDP::SetObservateurOuverture([](TDlgVerificationMDP* D) {
    QTimer::singleShot(50, D, [D] {
      D->EditMotDePasse()->setText("motdepasse");
      QApplication::processEvents();
      Enregistrer("serveurs", "connexion", D->grab().toImage());
      D->BtnCancel()->click();
    });
  });
  std::string login, motDePasse;
  DemanderIdentification({}, {}, "elodie.martin", login, motDePasse);
  TDlgVerificationMDP::SetObservateurOuverture(nullptr);

  // The first super-administrator: empty (Valider greyed), then filled with a password
  // that breaks the rules and validated, the rules ticked and crossed.
  const TypeOptionsGenerationMotDePasse options{OGMDP_AvecAuMoinsUneLettre, OGMDP_AvecAuMoinsUnChiffre,
                                                OGMDP_AvecMelangeMinusculeMajuscule};
  // The rules' marks are pictures of the image cache.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  for (const bool rempli : {false, true})
  {
    TFicheCreationNouvelUtilisateur::SetObservateurOuverture([rempli](TFicheCreationNouvelUtilisateur* F) {
      QTimer::singleShot(50, F, [F, rempli] {
        if (rempli)
        {
          F->EditNom()->setText("Martin");
          F->EditPrenom()->setText("Élodie");
          F->EditLogin()->setText("elodie.martin");
          F->EditMotDePasse()->setText("secret1");
          F->EditMotDePasseConf()->setText("secret1");
          F->BtnOK()->click();
        }
        QApplication::processEvents();
        Enregistrer("serveurs", rempli ? "premier_superadministrateur_regles" : "premier_superadministrateur", F->grab().toImage());
        F->BtnCancel()->click();
      });
    });
    std::string nom, prenom;
    TypeLoginChiffre l = TypeLoginChiffre::Create({});
    TypeMotDePasseChiffre m = TypeMotDePasseChiffre::Create({});
    SaisirNouvelUtilisateur("Création d'un superadministrateur",
                            "La mise en service de la base nécessite la création d'au moins un superadministrateur qui aura "
                            "tous les droits sur la base et ses données.\r\nMerci de renseigner tous les champs ci-dessous afin de "
                            "créer le premier superadministrateur.",
                            options, 8, CreerInformationApplicationConsole().get(), nom, prenom, l, m);
  }
  TFicheCreationNouvelUtilisateur::SetObservateurOuverture(nullptr);
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);

  // The lock button, locked (up, closed padlock) and unlocked (down, open padlock).
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  for (const bool verrouille : {true, false})
  {
    // On the main screen's top bar, as the main window shows it.
    QWidget fond;
    fond.resize(48, 40);
    fond.setAutoFillBackground(true);
    QPalette palette = fond.palette();
    palette.setColor(QPalette::Window, EnQColor(CouleursNeutres[8]));
    fond.setPalette(palette);
    auto* bouton = new TKVFlatBoutonImage(&fond);
    bouton->setGeometry(6, 4, 36, 32);
    verrou->Verrou = verrouille;
    verrou->InitialiserBouton(bouton);
    fond.show();
    QApplication::processEvents();
    Enregistrer("serveurs", verrouille ? "bouton_verrou_verrouille" : "bouton_verrou_deverrouille", fond.grab().toImage());
  }
}
// --- serveurs: the login dialog, the first super-administrator dialog, the lock button (end) ---
// --- journal: the event journal screen, alone and as the relay's tab (begin) ---
namespace galerie_journal
{
// A relay's journal of a few events of each level; a second, older journal follows.
class SourceGalerie : public TObjetInterfacable, public virtual ISourceJournalEvenements
{
  KV_INTERFACES(ISourceJournalEvenements)
public:
  using Heritee = TObjetInterfacable;
  SourceGalerie() : TObjetInterfacable(true) {}
  TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>&, std::int32_t AIndice) override
  {
    struct Ligne
    {
      const char* Statut;
      const char* Categorie;
      const char* Date;
      const char* Message;
    };
    static const Ligne lignes[] = {
        {"0", "HIST", "2026-12-14T08:02:03.000Z", "Lancement du relais"},
        {"0", "HIST", "2026-12-14T08:02:05.000Z", "Connexion au serveur principal établie"},
        {"1", "SECURITE", "2026-12-14T09:15:40.000Z", "Trois échecs de connexion depuis 192.168.1.20"},
        {"2", "HIST", "2026-12-14T10:00:00.000Z", "Perte de la connexion au serveur principal"},
        {"0", "HIST", "2026-12-14T10:00:12.000Z", "Connexion au serveur principal rétablie"},
    };
    if (AIndice > 1) return nullptr;
    TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("ROOT");
    pugi::xml_node evenements = d->DocumentElement().append_child("EVENTS");
    for (const Ligne& l : lignes)
    {
      pugi::xml_node e = evenements.append_child("EVENT");
      e.append_child("CATEGORIE").text().set(l.Categorie);
      e.append_child("STATUT").text().set(l.Statut);
      e.append_child("MESSAGE").text().set(AIndice == 0 ? l.Message : "Événement d'un journal précédent");
      e.append_child("DATE").text().set(l.Date);
    }
    if (AIndice == 0) d->DocumentElement().append_child("JOURNALSUIVANT").text().set("true");
    return d;
  }
  TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>&) override { return nullptr; }
};
}  // namespace galerie_journal

void PagesJournal()
{
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto source = NouveauRef<galerie_journal::SourceGalerie>();
  {
    // Every category: the category column shows.
    TFrameJournalDesEvenements cadre;
    cadre.resize(760, 300);
    cadre.Initialiser(source.get(), {}, {}, nullptr, nullptr, nullptr);
    Enregistrer("journal", "journal_evenements", Capturer(cadre));
  }
  {
    // The relay's tab, without its relay: the check box, and the empty list.
    TFrameJournalDesEvenementsAS onglet(nullptr, nullptr, nullptr, nullptr, 256, {"HIST"});
    onglet.resize(760, 240);
    Enregistrer("journal", "onglet_relais_vide", Capturer(onglet));
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- journal: the event journal screen, alone and as the relay's tab (end) ---
// --- serveurs/recherche (begin): the search for servers with a row of each verdict, the
// advanced parameters, the address frame and the address dialog ---
namespace galerie_recherche
{
// Sends the announce of AHost to the dialog from a loopback port of its own (one row each).
void Annoncer(std::uint16_t APort, TEnvoiHostServeur AHost)
{
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  a.sin_port = htons(APort);
  TBytes charge;
  AHost.Serialiser(VHS_HostServeur, charge);
  const std::vector<std::uint8_t> d = EnvelopperMessageSignalement(charge);
  ::sendto(s, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  ::close(s);
}

TEnvoiHostServeur Host(const char* AHote, const TypeVersion& AVersion, const char* ABase,
                       TypeProduitKovalin AProduit = PKV_MIRELTO)
{
  TEnvoiHostServeur h;
  h.FGenreProduit = AProduit;
  h.FGenreApplication = GAI_ServeurDonnees;
  h.FVersion = AVersion;
  h.FStrVersion = AVersion.EnChaine();
  h.FHost = AHote;
  h.FPortTCP = 4999;
  h.FNomFichier = ABase;
  return h;
}
}  // namespace galerie_recherche

void PagesRechercheServeur()
{
  using namespace galerie_recherche;
  const TypeVersion version{2026, 1, 2, 5};
  auto info = NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, version, win64, FRANCE,
                                                  SEN_Aucune);
  // Loopback only: the group is this machine, broadcast a loopback address nobody listens on.
  TEnvironnementRechercheUDP e;
  e.IntervalleMs = 3600 * 1000;
  e.AdresseDiffusion = "127.0.0.2";
  TFicheRechercheServeurParUDP::SetEnvironnement(e);
  TypeParametresRechercheUDP p;
  p.PortUDPServeur = 9;  // discard: nobody answers the request itself
  p.AdresseGroupeMulticastV4 = ChaineEnAdresseSocket(AF_INET, "127.0.0.1");
  {
    TFicheRechercheServeurParUDP fiche;
    fiche.Initialiser(p, p, info.get(), true, 3, 1 << PKV_MIRELTO, (1 << GAI_ServeurDonnees) | (1 << GAI_Zororo),
                      "Sélectionner", "Choix du serveur principal", "");
    fiche.resize(880, 330);
    TEnvoiHostServeur indetermine = Host("", version, "", PKV_NONASSIGNE);
    Annoncer(fiche.PortLocal(), Host("srv-lycee", version, "Lycée Jean Moulin.kvb"));
    Annoncer(fiche.PortLocal(), Host("srv-college", {2026, 1, 3, 0}, "Collège Victor Hugo.kvb"));
    Annoncer(fiche.PortLocal(), Host("srv-ancien", {2026, 1, 1, 0}, "École ancienne.kvb"));
    Annoncer(fiche.PortLocal(), Host("srv-autre", version, "Autre produit.kvb", PKV_ORB));
    Annoncer(fiche.PortLocal(), indetermine);
    for (int i = 0; i < 50 && fiche.ServeursAffiches().size() < 5; ++i)
    {
      QApplication::processEvents();
      QThread::msleep(2);
    }
    fiche.ListeServeursUDP()->SelectionnerLigne(1);
    fiche.show();
    QApplication::processEvents();
    Enregistrer("serveurs", "recherche_udp", fiche.grab().toImage());
    fiche.hide();
  }
  TFicheRechercheServeurParUDP::SetEnvironnement({});
  {
    TFicheParametrageRechercheUDP d;
    d.Initialiser(ParametresRechercheUDPParDefaut(), ParametresRechercheUDPParDefaut());
    Enregistrer("serveurs", "recherche_udp_parametrage", Capturer(d));
  }
  {
    TKVSkinPanel fond;
    fond.resize(520, 110);
    auto* cadre = new TFrame_ConnexionServeurAvecDecouverte(&fond);
    cadre->LabelAdresseIP()->SetCaption("Adresse du serveur principal :");
    cadre->LabelPortTCP()->SetCaption("Port TCP :");
    cadre->LabelRechercheUDP()->SetCaption("Rechercher le serveur sur le réseau :");
    cadre->Initialiser("srv-lycee.ac-exemple.fr", 4999, true);
    cadre->ActiverRechercheUDP(3, 1 << PKV_MIRELTO, 1 << GAI_ServeurDonnees, true, {}, {});
    cadre->setGeometry(10, 10, 500, 90);
    Enregistrer("serveurs", "cadre_connexion_serveur", Capturer(fond));
  }
  {
    TFicheSaisieConnexionClient d;
    d.Initialiser(info.get(), p, p, true, 3, 0, 0, {}, "srv-lycee.ac-exemple.fr", 4999, "Lycée Jean Moulin");
    Enregistrer("serveurs", "saisie_connexion_client", Capturer(d));
    TFicheSaisieConnexionClient sansRecherche;
    sansRecherche.Initialiser(info.get(), p, p, false, 0, 0, 0, {}, "192.168.1.10", 80, "");
    Enregistrer("serveurs", "saisie_connexion_client_sans_recherche", Capturer(sansRecherche));
  }
}
// --- serveurs/recherche (end) ---
// --- serveurs/barre et onglets (begin): the administration tab strip and the server bar ---
namespace galerie_barre
{
class EntiteGalerie : public TEntiteAdministrable
{
public:
  using TEntiteAdministrable::TEntiteAdministrable;
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  void Verrouiller(bool AVerrouiller) override { SetVerrouilleInterne(AVerrouiller); }
  std::uint8_t GenreEntite() override { return GEA_ListeServeursDistants; }
  bool EstAccessible() override { return true; }
  std::string GetMessageInaccessibilite() override { return {}; }
  bool Deverrouiller() override { return true; }
};

class ServeurGalerie : public TGestionServeurAdministreSignale
{
public:
  ServeurGalerie(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements, bool ALocal,
                 std::uint8_t AEtat)
      : TGestionServeurAdministreSignale(nullptr, {}, AVerrou, ATraitements, CreerInformationApplicationConsole().get(), nullptr,
                                         "IconeZororo", "IconeZororo64", static_cast<TypeGenreApplicationKovalin>(3), nullptr,
                                         nullptr),
        FLocal(ALocal),
        FEtat(AEtat)
  {
  }
  void AfterConstruction() override
  {
    TGestionServeurAdministreSignale::AfterConstruction();
    SetEstLocal(FLocal);
  }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}
  std::string GetLibelleActionServiceWindows(std::uint8_t) override { return {}; }
  std::uint8_t GenreEntite() override { return EstLocal() ? GEA_ServeurLocal : GEA_ServeurDistant; }
  std::uint8_t GetEtat() override { return MemoriserEtat(FEtat); }

private:
  bool FLocal;
  std::uint8_t FEtat;
};

class GestionGalerie : public TObjetInterfacable, public virtual IGestionServeursAdministres
{
  KV_INTERFACES(IGestionServeursAdministres)
public:
  using Heritee = TObjetInterfacable;
  GestionGalerie() : TObjetInterfacable(true)
  {
    FAbonnes = NouveauRef<TObjInvocateurMultipleInterface>(DescriptionService(TypeInfo<IAbonneGestionServeursAdministres>()).get(),
                                                           geiPoursuivre);
  }
  std::vector<TRef<ServeurGalerie>> Serveurs;
  TRef<EntiteGalerie> Liste;
  TRef<IInvocateurMultiple> GetAbonnes() override { return FAbonnes.get(); }
  std::vector<TGestionServeurAdministreSignale*> GetServeurs() override
  {
    std::vector<TGestionServeurAdministreSignale*> r;
    for (auto& s : Serveurs) r.push_back(s.get());
    return r;
  }
  bool ServeurExiste(const std::string&) override { return false; }
  TGestionServeurAdministreSignale* GetServeur(const std::string&) override { return nullptr; }
  void Demarrer(TEntiteAdministrable*) override {}
  void Arreter() override {}
  void SupprimerServeur(TGestionServeurAdministreSignale*, bool) override {}
  void DemarrerServeurLocal(const std::string&) override {}
  bool AjoutServeurPossible() override { return false; }
  std::string GetTitreMenuAjoutServeur() override { return {}; }
  std::string GetCheminExecutableCompatible() override { return {}; }
  std::uint8_t GetEtatServeur(const std::string&) override { return 0; }
  TEntiteAdministrable* GetEntiteInstanciateurServeurs() override { return Liste.get(); }

private:
  TRef<TObjInvocateurMultipleInterface> FAbonnes;
};
}  // namespace galerie_barre

void PagesBarreServeurs()
{
  using namespace galerie_barre;
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  const TJeuxCouleurs jeu = JeuCouleursBleuOcean();

  // The vertical tab strip: the second tab current, the third hovered, the last disabled;
  // then the whole strip disabled.
  {
    auto entite = NouveauRef<EntiteGalerie>(verrou.get(), traitements.get(), "I", "I64");
    TCollectionAffichage collection;
    std::vector<TOngletAS*> onglets;
    for (const char* libelle : {"Journal", "Administration à distance", "Utilisateurs connectés", "Sécurité client-serveur",
                                "Mise à jour"})
    {
      auto* o = new TOngletAS(&collection, libelle, entite.get());
      o->SetCaption(libelle);
      onglets.push_back(o);
    }
    TSetupObjetAffichage::SetActif(onglets.back(), false);
    collection.SetObjetAffichageCourant(onglets[1]);
    for (const bool actif : {true, false})
    {
      TKVControleCollectionAffichageAS strip;
      strip.resize(190, 300);
      strip.SetJeuCouleurs(jeu);
      strip.setEnabled(actif);
      strip.SetCollection(&collection);
      // The pointer away from the strip: only the tab chosen below is hovered.
      QCursor::setPos(-1000, -1000);
      strip.show();
      QApplication::processEvents();
      if (actif) strip.GetOngletDeObjet(onglets[2])->Entrer();
      Enregistrer("serveurs", actif ? "onglets_administration" : "onglets_administration_inactifs", Capturer(strip));
    }
  }

  // The server bar: the remote list, then relays in each state (one selected); then the
  // same bar too short, with its arrows, scrolled by one.
  {
    auto gestion = NouveauRef<GestionGalerie>();
    gestion->Liste = NouveauRef<EntiteGalerie>(verrou.get(), traitements.get(), "IconeZororo", "IconeZororo64");
    gestion->Liste->SetNomDescriptif("Serveurs distants", "");
    struct Serveur
    {
      const char* Nom;
      bool Local;
      std::uint8_t Etat;
    };
    for (const Serveur& s : {Serveur{"Relais du lycée", true, ESA_EnService}, Serveur{"annexe", true, ESA_Arrete},
                             Serveur{"Relais de secours", true, ESA_Eteint}, Serveur{"Collège voisin", false, ESA_Eteint}})
    {
      auto serveur = NouveauRef<ServeurGalerie>(verrou.get(), traitements.get(), s.Local, s.Etat);
      serveur->SetIdentifiant(s.Nom);
      serveur->SetNomDescriptif(s.Nom, "");
      gestion->Serveurs.push_back(serveur);
    }
    for (const bool court : {false, true})
    {
      TBarreServeursAdministrables barre;
      barre.resize(110, court ? 330 : 620);
      barre.show();
      barre.Initialiser(jeu, CouleursNeutres[1], gestion.get(), traitements.get(), false, 8);
      if (court) barre.SurClicFleche(barre.FlecheBas());
      QApplication::processEvents();
      Enregistrer("serveurs", court ? "barre_serveurs_fleches" : "barre_serveurs", Capturer(barre));
    }
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- serveurs/barre et onglets (end) ---
// --- utilisateurs connectes et mise a jour du relais (begin): the relay's connected-users and update tabs ---
namespace galerie_relais_onglets
{
// The main server's answer: direct clients, a relay with its clients, an idle relay.
class InfosServeurGalerie : public TObjetInterfacable, public virtual IServiceInfosServeur
{
public:
  KV_INTERFACES(IServiceInfosServeur)
  using Heritee = TObjetInterfacable;
  InfosServeurGalerie() : TObjetInterfacable(true) {}
  void GetInfosClientsConnectes(const TypeFiltresAffSession&, bool& AExclusif, TAffUtilisateurConnecteDynArray& ALignes) override
  {
    AExclusif = false;
    const TGUID relais = TGUID::Parse("{A0000000-0000-0000-0000-0000000000A1}");
    const TGUID inactif = TGUID::Parse("{B0000000-0000-0000-0000-0000000000B1}");
    const TDateTime maintenant = MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false);
    auto ligne = [&](int N, const char* AIdentite, const char* APoste, std::uint8_t AGenre, const TGUID& APasserelle,
                     TypeGenreApplicationKovalin AClient, double AHeures) {
      TypeAffUtilisateurConnecte l;
      l.IdSession.D1 = static_cast<std::uint32_t>(N);
      l.StrIdentite = AIdentite;
      l.Poste = APoste;
      l.GenreUtilisateur = AGenre;
      l.IdentifiantPasserelle = APasserelle;
      l.ConnexionDirecte = AClient == GAI_Zororo || APasserelle.EstNul();
      l.GenreClient = AClient;
      l.Produit = PKV_MIRELTO;
      l.Statut = AutoriseModif;
      l.StrBase = "Collège 2026";
      l.GenreBaseDemandee = GBD_BasePubliee;
      l.StrVersion = "MIRELTO 2026.0.4.2-R5";
      l.HeureConnexion = maintenant - AHeures / 24.0;
      return l;
    };
    ALignes = {ligne(1, "Mme Durand", "SECRETARIAT : 10.0.0.11", 0, {}, GAI_Client, 26),
               ligne(2, "relais", "ANNEXE : 10.0.1.2", 0, relais, GAI_Zororo, 50),
               ligne(3, "M. Bernard", "SALLE-B12 : 10.0.1.31", 1, relais, GAI_Client, 2.5),
               ligne(4, "Mme Petit", "CDI : 10.0.1.40", 2, relais, GAI_Client, 0.25),
               ligne(5, "relais", "GYMNASE : 10.0.2.2", 0, inactif, GAI_Zororo, 4)};
    ALignes[3].Statut = AutoriseConsult;
  }
  void DeconnecterClientConnecte(const TGUID&, TypeModeDeconnexionApplicatif) override {}
  void DemanderInfosClients(const TypeSessionsClients&) override {}
  void NombreClientsConnectes(std::int32_t& AClients, std::int32_t& AZororos) override { AClients = AZororos = 0; }
  void GetModeExclusifServeur(bool& AExclusif) override { AExclusif = false; }
  void SetNotifInfosClients(const TRef<INotifInfosClients>&) override {}
};

// A relay's update client as the screen sees it.
class ClientMajGalerie : public TObjetInterfacable, public virtual IClientBasNiveauSvcMaj
{
public:
  KV_INTERFACES(IClientBasNiveauSvcMaj)
  using Heritee = TObjetInterfacable;
  ClientMajGalerie(TypeParamClientSvcMaj AParam, bool AConnecte, TypeVersion AMeilleure)
      : TObjetInterfacable(true), FParam(AParam), FConnecte(AConnecte), FMeilleure(std::move(AMeilleure))
  {
  }
  TRef<IInformationApplication> GetInformationApplication() override
  {
    return TRef<IInformationApplication>(
        NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{5, 1, 2, 0}, win64, FRANCE, 0));
  }
  TypeParamClientSvcMaj GetParam() override { return FParam; }
  void SetParam(const TypeParamClientSvcMaj& AParam) override { FParam = AParam; }
  bool GetConnecte() override { return FConnecte; }
  bool GetModeMaj() override { return false; }
  TypeVersion GetMeilleureVersion() override { return FMeilleure; }
  void SetMeilleureVersion(const TypeVersion& V) override { FMeilleure = V; }
  bool GetMajEnAttente() override { return false; }
  void SetMajEnAttente(bool) override {}
  bool GetArretPourMajDemande() override { return false; }
  TypeVersion ChercherDerniereVersion(bool) override { return FMeilleure; }
  bool VersionDisponible(const TypeVersion&) override { return false; }
  void TelechargerVersion(const TypeVersion&) override {}
  std::int32_t NombreAutresClientsDeMemeExecutable() override { return 0; }
  void InstallerVersion(const TypeVersion&) override {}
  bool ServiceTelechargementAccessible() override { return true; }
  bool DroitDEcrireDans(const std::string&) override { return true; }
  std::string GetJournal(const std::vector<std::string>&, std::int32_t) override { return {}; }
  bool InstallerVersionAEchoue(const TypeVersion&, std::int32_t) override { return false; }
  std::string LaVersionEstInstallee(const TypeVersion&) override { return {}; }
  std::string InstallerVersionMajeure(const TypeVersion&) override { return {}; }
  bool ArretPossible(std::string&) override { return true; }
  void Demarrer() override {}
  void AttendreConnexionServiceMaj() override {}
  bool MajProgrammee(TypeProduitKovalin&, TypeGenreApplicationKovalin&, TypeVersion&, std::int32_t&, TypeNatureDelaiAvantMaj&) override
  {
    return false;
  }
  void AjouterAbonne(IAbonneClientSvcMaj*) override {}
  void RetirerAbonne(IAbonneClientSvcMaj*) override {}

private:
  TypeParamClientSvcMaj FParam;
  bool FConnecte;
  TypeVersion FMeilleure;
};
}  // namespace galerie_relais_onglets

void PagesOngletsRelaisUtilisateursEtMaj()
{
  using namespace galerie_relais_onglets;
  auto service = NouveauRef<InfosServeurGalerie>();
  {
    // Relays as parents of their clients.
    TFrameUtilisateurConnecte liste(nullptr, service.get());
    liste.SetGestionColonneApplication(NouveauRef<TGestionColonneApplicationULV>().get());
    liste.resize(820, 220);
    Enregistrer("relais", "utilisateurs_connectes", Capturer(liste));
    // Grouped by user kind.
    liste.Table().SetOrdonnerParMode(true);
    liste.Actualiser();
    Enregistrer("relais", "utilisateurs_connectes_par_mode", Capturer(liste));
  }
  {
    // The relay's tab without the main server's service: the title and the empty list.
    TFrameUtilisateursConnectesAS onglet(nullptr, nullptr, NouveauRef<TGestionColonneApplicationULV>().get());
    onglet.resize(820, 200);
    Enregistrer("relais", "onglet_utilisateurs_connectes_vide", Capturer(onglet));
  }
  struct Cas
  {
    const char* Nom;
    bool Arrete, Connecte;
    TypeParamClientSvcMaj Param;
    TypeVersion Meilleure;
  };
  TypeParamClientSvcMaj heureFixe;
  heureFixe.OptionsMaj = TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe, osmDerniereVersion};
  heureFixe.HeureMaj = 1439;
  heureFixe.MajDemarrage = true;
  for (const Cas& c : {Cas{"mise_a_jour_heure_fixe", false, true, heureFixe, TypeVersion{5, 1, 3, 0}},
                       Cas{"mise_a_jour_non_connecte", false, false, TypeParamClientSvcMaj{}, TypeVersion{}},
                       Cas{"mise_a_jour_service_arrete", true, true, heureFixe, TypeVersion{}}})
  {
    TFrameConfigMaj::DefinirServiceMajParDefaut({[&] { return c.Arrete; }, [] {}});
    TFrameConfigMaj cadre(nullptr);
    cadre.resize(560, 200);
    TRef<IClientSvcMaj> client(NouveauRef<TClientSvcMajGraphique>(NouveauRef<ClientMajGalerie>(c.Param, c.Connecte, c.Meilleure).get()).get());
    cadre.Initialiser(client.get());
    Enregistrer("relais", c.Nom, Capturer(cadre));
  }
  TFrameConfigMaj::DefinirServiceMajParDefaut({});
}
// --- utilisateurs connectes et mise a jour du relais (end) ---
// --- securite/utilisateurs connectes (begin): the connected-users screen with its pictures and menu ---
namespace galerie_securite_utilisateurs
{
// The application's own session.
const TGUID PROPRE = TGUID::Parse("{00000009-0000-0000-0000-000000000000}");

// The main server's answer: a client in exclusive use, a relay with two clients (one whose
// state forbids exclusive use), the web server, the console's own session.
class InfosServeurSecurite : public TObjetInterfacable, public virtual IServiceInfosServeur
{
public:
  KV_INTERFACES(IServiceInfosServeur)
  using Heritee = TObjetInterfacable;
  InfosServeurSecurite() : TObjetInterfacable(true) {}
  void GetInfosClientsConnectes(const TypeFiltresAffSession&, bool& AExclusif, TAffUtilisateurConnecteDynArray& ALignes) override
  {
    AExclusif = false;
    const TGUID relais = TGUID::Parse("{A0000000-0000-0000-0000-0000000000A1}");
    const TDateTime maintenant = MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false);
    auto ligne = [&](int N, const char* AIdentite, const char* APoste, const TGUID& APasserelle, TypeGenreApplicationKovalin AClient,
                     TypeProduitKovalin AProduit, double AHeures) {
      TypeAffUtilisateurConnecte l;
      l.IdSession.D1 = static_cast<std::uint32_t>(N);
      l.StrIdentite = AIdentite;
      l.Poste = APoste;
      l.IdentifiantPasserelle = APasserelle;
      l.ConnexionDirecte = AClient == GAI_Zororo || APasserelle.EstNul();
      l.GenreClient = AClient;
      l.Produit = AProduit;
      l.Statut = AutoriseModif;
      l.StrBase = "Collège 2026";
      l.GenreBaseDemandee = GBD_BasePubliee;
      l.StrVersion = "MIRELTO 2026.0.4.2-R5";
      l.HeureConnexion = maintenant - AHeures / 24.0;
      return l;
    };
    ALignes = {ligne(1, "Mme Durand", "SECRETARIAT : 10.0.0.11", {}, GAI_Client, PKV_MIRELTO, 26),
               ligne(2, "relais", "ANNEXE : 10.0.1.2", relais, GAI_Zororo, PKV_MIRELTO, 50),
               ligne(3, "M. Bernard", "SALLE-B12 : 10.0.1.31", relais, GAI_Client, PKV_MIRELTO, 2.5),
               ligne(4, "Mme Petit", "CDI : 10.0.1.40", relais, GAI_Client, PKV_MIRELTO, 0.25),
               ligne(5, "", "WEB : 10.0.0.5", {}, GAI_ServeurHttp, PKV_MIRELTO, 72),
               ligne(9, "Administrateur", "CONSOLE : 10.0.0.2", {}, GAI_Client, PKV_MIRELTO, 0.1)};
    ALignes[0].ModeExclusif = true;
    ALignes[3].ModeExclusifVerrouille = true;
    ALignes[3].Statut = AutoriseConsult;
    ALignes[3].GenreUtilisateur = 2;
    ALignes[2].GenreUtilisateur = 1;
    ALignes[5].IdSession = PROPRE;
  }
  void DeconnecterClientConnecte(const TGUID&, TypeModeDeconnexionApplicatif) override {}
  void DemanderInfosClients(const TypeSessionsClients&) override {}
  void NombreClientsConnectes(std::int32_t& AClients, std::int32_t& AZororos) override { AClients = AZororos = 0; }
  void GetModeExclusifServeur(bool& AExclusif) override { AExclusif = false; }
  void SetNotifInfosClients(const TRef<INotifInfosClients>&) override {}
};

// Actions that do nothing but name the console's own session.
class ActionsSecurite : public TObjetInterfacable, public virtual IActionAffichageUtilisateurConnecte
{
public:
  KV_INTERFACES(IActionAffichageUtilisateurConnecte)
  using Heritee = TObjetInterfacable;
  ActionsSecurite() : TObjetInterfacable(true) {}
  void DeconnecterSession(const TGUID&, TypeModeDeconnexionApplicatif) override {}
  void SetActualisable(IActualisable*) override {}
  TGUID GetIdentifiant() override { return PROPRE; }
  void DemanderInfosClients(const TypeSessionsClients&) override {}
  bool AvecDemandeInfosClients() override { return true; }
};
}  // namespace galerie_securite_utilisateurs

void PagesSecuriteUtilisateursConnectes()
{
  using namespace galerie_securite_utilisateurs;
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto service = NouveauRef<InfosServeurSecurite>();
  for (const bool avecAppli : {true, false})
  {
    TFrameUtilisateurConnecte liste(nullptr, service.get());
    liste.SetActions(NouveauRef<ActionsSecurite>().get());
    if (avecAppli) liste.SetGestionColonneApplication(NouveauRef<TGestionColonneApplicationULV>().get());
    liste.resize(900, 210);
    // Shared widths once the list has laid itself out.
    liste.show();
    QApplication::processEvents();
    liste.KVSkinFramePostResize();
    // The relayed client M. Bernard chosen.
    TAffichageListeUtilisateurConnecte& t = liste.Table();
    for (std::int32_t i = 1; i <= t.GetNombreLignes(); ++i)
      if (t.Ligne(t.GetNumeroDeLigne(i))->StrIdentite == "M. Bernard") liste.ListeConnections()->SelectionnerLigne(i);
    Enregistrer("securite", avecAppli ? "utilisateurs_connectes" : "utilisateurs_connectes_sans_appli", Capturer(liste));
    if (!avecAppli) continue;
    // Its menu, as built before it opens; then the menu of two rows.
    TKVPopupMenu* menu = liste.ListeConnections()->GetPopupMenu();
    for (const char* nom : {"utilisateurs_connectes_menu", "utilisateurs_connectes_menu_plusieurs"})
    {
      if (std::string(nom) == "utilisateurs_connectes_menu_plusieurs") liste.ListeConnections()->SelectionnerLigne(1);
      menu->OnInitBeforePopup()(menu);
      menu->PreparerImages();
      menu->popup(QPoint(0, 0));
      QApplication::processEvents();
      Enregistrer("securite", nom, menu->grab().toImage());
      menu->hide();
    }
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- securite/utilisateurs connectes (end) ---
// --- serveurs/relais (begin): the relay's banner in each state, its tabs and their screens ---
namespace galerie_relais
{
// A relay of this machine that nothing connects to.
class PointGalerie : public TObjetInterfacable, public virtual IInstanciateurPointDAttache
{
  KV_INTERFACES(IInstanciateurPointDAttache)
public:
  using Heritee = TObjetInterfacable;
  PointGalerie() : TObjetInterfacable(true) {}
  TRef<IPointDAttacheCanauxCommunication> Creer() override { return nullptr; }
  bool EstLocal() override { return true; }
};

// A relay without connection whose state the gallery sets.
class RelaisGalerie : public TGestionServeurAdministrePonteral
{
public:
  RelaisGalerie(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements)
      : TGestionServeurAdministrePonteral(NouveauRef<PointGalerie>().get(), {}, AVerrou, ATraitements,
                                          CreerInformationApplicationConsole().get(), nullptr, nullptr, nullptr)
  {
  }
  std::uint8_t Etat = EZ_Indetermine;
  bool Deverrouiller() override { return true; }

protected:
  std::uint8_t CalculerEtat() override { return Etat; }
};
}  // namespace galerie_relais

void PagesRelais()
{
  using namespace galerie_relais;
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  auto relais = NouveauRef<RelaisGalerie>(verrou.get(), traitements.get());
  relais->SetNomDescriptif("Relais du lycée", "");
  // The banner in each of the relay's states.
  const char* noms[] = {"bandeau_eteint", "bandeau_non_lie", "bandeau_connexion", "bandeau_sans_base", "bandeau_pret",
                        "bandeau_en_service"};
  for (std::uint8_t etat = EZ_Indetermine; etat <= EZ_EnService; ++etat)
  {
    relais->Etat = etat;
    std::vector<TypeInfosMenus> menus;
    TRef<IFournisseurActionsAssistance> assistance;
    std::unique_ptr<TKVSkinFrame> bandeau(NouveauRef<TInstanciateurFrameBandeauPonteral>()->InstancierBandeau(
        nullptr, nullptr, relais.get(), 0, 0xF8F8F8, "", nullptr, menus, assistance));
    bandeau->resize(640, bandeau->height());
    bandeau->show();
    relais->GetEtatZororo();
    // A few turns of the gauge.
    QElapsedTimer minuterie;
    minuterie.start();
    while (minuterie.elapsed() < 60) QApplication::processEvents();
    Enregistrer("relais", noms[etat], Capturer(*bandeau));
  }
  // The tab strip of a local relay, not linked (users, publication and security inactive),
  // then in service.
  for (const std::uint8_t etat : {EZ_NonLie, EZ_EnService})
  {
    relais->Etat = etat;
    TypeChangementsUpdateCollectionAffichage changements = 0;
    relais->CollectionAffichage()->Update(nullptr, changements);
    TKVControleCollectionAffichageAS strip;
    strip.resize(220, 420);
    strip.SetJeuCouleurs(JeuCouleursBleuOcean());
    strip.SetCollection(relais->CollectionAffichage());
    QCursor::setPos(-1000, -1000);
    strip.show();
    QApplication::processEvents();
    Enregistrer("relais", etat == EZ_NonLie ? "onglets_non_lie" : "onglets_en_service", Capturer(strip));
  }
  // Every tab's screen, as the tab builds it for a relay that does not answer yet.
  relais->Etat = EZ_Pret;
  TCollectionAffichage* collection = relais->CollectionAffichage();
  for (std::int32_t i = 0; i < collection->Nombre(); ++i)
  {
    auto* onglet = dynamic_cast<TOngletAS*>(collection->Items(i));
    if (!onglet || !onglet->Instanciateur()) continue;
    try
    {
      std::unique_ptr<TKVSkinFrame> ecran(onglet->Instanciateur()->Instancier(nullptr));
      if (!ecran) continue;
      ecran->resize(760, 520);
      ecran->show();
      QApplication::processEvents();
      std::string nom = onglet->Identifiant();
      for (char& c : nom) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      Enregistrer("relais", "ecran_" + nom, Capturer(*ecran));
    }
    catch (const std::exception& E)
    {
      std::printf("galerie : l'écran %s n'est pas rendu : %s\n", onglet->Identifiant().c_str(), E.what());
    }
  }
  relais = nullptr;
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- serveurs/relais (end) ---
// --- assistance du relais (begin): the relay's support panel, disconnected then connected.
namespace galerie_assistance_relais
{
class RelaisConnectable : public galerie_relais::RelaisGalerie
{
public:
  using galerie_relais::RelaisGalerie::RelaisGalerie;
  bool EstConnecte() override { return Connecte; }
  bool Connecte = false;
};
}  // namespace galerie_assistance_relais

void PagesAssistanceRelais()
{
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  TRef<IGestionSkin> skin = NouveauRef<TGestionSkin>(nullptr);
  skin->SetJeuxCouleursCourant(JeuCouleursBleuOcean());
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  auto relais = NouveauRef<galerie_assistance_relais::RelaisConnectable>(verrou.get(), traitements.get());
  relais->SetNomDescriptif("Relais du lycée", "");
  OptionsCommunProduits.DemandeAccesForum.actif = true;
  for (const bool connecte : {false, true})
  {
    relais->Connecte = connecte;
    std::vector<TypeInfosMenus> menus;
    TRef<IFournisseurActionsAssistance> source;
    std::unique_ptr<TKVSkinFrame> bandeau(NouveauRef<TInstanciateurFrameBandeauPonteral>()->InstancierBandeau(
        nullptr, nullptr, relais.get(), 0, 0xF8F8F8, "", nullptr, menus, source));
    if (!source) continue;
    std::unique_ptr<TFicheAssistance> fiche(TKVCustomForm::Creer<TFicheAssistance>(nullptr, skin.get(), source.get()));
    // Grabbed unshown: larger than the offscreen screen, shown it would be kept within it.
    Enregistrer("assistance", connecte ? "relais_connecte" : "relais_deconnecte", fiche->grab().toImage());
  }
  OptionsCommunProduits.DemandeAccesForum.actif = OptionsCommunProduitsDefaut.DemandeAccesForum.actif;
  relais = nullptr;
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- assistance du relais (end)
// --- serveurs/lien et publication du relais (begin): the relay's "Choix du serveur" and
// "Paramètres de publication" tabs over stand-ins of the relay's two services ---
namespace galerie_lien_publication
{
class ServiceLien : public TObjetInterfacable, public virtual IServiceASConnexionServeurSecondaire
{
  KV_INTERFACES(IServiceASConnexionServeurSecondaire)
public:
  using Heritee = TObjetInterfacable;
  ServiceLien() : TObjetInterfacable(true) {}
  TypeParametresConnexion GetParametresConnexion() override { return Parametres; }
  TypeInfosEtatConnexionServeur GetInfosEtatConnexionServeur() override { return Etat; }
  void InitialiserParametres() override {}
  void SetAdresseIpServeur(const std::string&) override {}
  void SetPortTcpServeur(std::uint16_t) override {}
  void SeConnecterAuServeur(const TypeLoginChiffre&, const TypeMotDePasseChiffre&) override {}
  void SeDeconnecterDuServeur() override {}
  TypeParametresConnexion Parametres;
  TypeInfosEtatConnexionServeur Etat;
};

class ServicePublication : public TObjetInterfacable, public virtual IServiceASPublicationZororo
{
  KV_INTERFACES(IServiceASPublicationZororo)
public:
  using Heritee = TObjetInterfacable;
  ServicePublication() : TObjetInterfacable(true) {}
  TypeParametresPublication GetParametresPublication() override { return Parametres; }
  void SetActiverUDP(bool) override {}
  void SetPortUDP(std::uint16_t) override {}
  void SetAdresseGroupeMulticastIPV4(const std::string&) override {}
  void SetPortTCP(std::uint16_t) override {}
  void SetAdresseEcoute(const std::string&) override {}
  void InitialiserParametres() override {}
  void MettreEnService(const TypeContexteActivation&) override {}
  void ArreterMiseEnService(const TypeContexteDesactivation&) override {}
  TypeInfosEtatServeur GetInfosEtatServeur() override { return Etat; }
  TypeParametresPublication Parametres;
  TypeInfosEtatServeur Etat;
};

// A connected relay whose services are the stand-ins, its connection action captioned.
class RelaisGalerie : public TGestionServeurAdministreSignale
{
public:
  RelaisGalerie(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements)
      : TGestionServeurAdministreSignale(nullptr, {}, AVerrou, ATraitements, CreerInformationApplicationConsole().get(), nullptr,
                                         "IconeZororo", "IconeZororo64", static_cast<TypeGenreApplicationKovalin>(3), nullptr,
                                         nullptr)
  {
  }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction* AAction) override { AAction->SetCaption(Libelle); }
  void ActionPrincipaleExecute(TAction*) override {}
  std::string GetLibelleActionServiceWindows(std::uint8_t) override { return {}; }
  bool EstConnecte() override { return true; }
  bool ServiceDisponible(const TGUID& AGuid) override
  {
    return AGuid == IServiceASConnexionServeurSecondaire::IID || AGuid == IServiceASPublicationZororo::IID;
  }
  bool TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) override
  {
    if (AGuid == IServiceASConnexionServeurSecondaire::IID)
      AService = TRef<IInterface>(Lien.get());
    else if (AGuid == IServiceASPublicationZororo::IID)
      AService = TRef<IInterface>(Publication.get());
    else
      return false;
    return true;
  }
  using TGestionServeurAdministreSignale::TryGetService;
  TRef<ServiceLien> Lien = NouveauRef<ServiceLien>();
  TRef<ServicePublication> Publication = NouveauRef<ServicePublication>();
  std::string Libelle = "Se connecter";
};
}  // namespace galerie_lien_publication

// --- serveurs/liste a distance (begin): the remote servers list screen under its banner ---
void PagesListeServeursADistance()
{
  QTemporaryDir dossier;
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<TPersistanceParametresApplicatif> persistance = TPersistanceParametresApplicatif::CreateFichier(
      (dossier.path() + QStringLiteral("/consoral.xcfg")).toStdString(), nullptr, "1.0");
  auto liste = NouveauRef<TListeServeursAdministresADistance>(persistance.get(), traitements.get(),
                                                               std::vector<std::uint16_t>{49300, 49400, 49500, 49600});
  const struct
  {
    const char *Nom, *Adresse;
    std::uint16_t Port;
    const char* Description;
  } serveurs[] = {{"Lycée Jean Moulin", "relais.lycee-moulin.fr", 8093, "Salle serveur, bâtiment B"},
                  {"collège des Tilleuls", "10.12.0.4", 8093, ""},
                  {"Annexe", "annexe.lycee-moulin.fr", 9093, "Relais de secours"}};
  for (const auto& s : serveurs)
  {
    TypeServeurAdministreADistance e;
    e.Nom = s.Nom;
    e.AdresseServeur = s.Adresse;
    e.PortServeur = s.Port;
    e.Description = s.Description;
    liste->AjouterServeur(e);
  }
  auto entite = NouveauRef<TEntiteAdministrableListeServeursADistance>(
      verrou.get(), traitements.get(), "Gestion des serveurs distants", "", "IconeAjouterServeur", "IconeZororo64",
      liste.get(), PORT_SERVEUR_A_DISTANCE_PAR_DEFAUT, "", "");
  QWidget fenetre;
  fenetre.resize(820, 440);
  // Each in its own holder: both frames fill their parent.
  auto* haut = new QWidget(&fenetre);
  auto* bas = new QWidget(&fenetre);
  auto* bandeau = new TFrameBandeauListeServeursADistance(haut, 0, Fond(), "");
  haut->setGeometry(0, 0, 820, bandeau->height());
  bandeau->setGeometry(0, 0, 820, bandeau->height());
  bas->setGeometry(0, bandeau->height(), 820, 440 - bandeau->height());
  auto* ecran = new TFrameASListeServeursADistance(bas, entite.get(), PORT_SERVEUR_A_DISTANCE_PAR_DEFAUT, "", "");
  ecran->setGeometry(0, 0, 820, 440 - bandeau->height());
  fenetre.show();
  QApplication::processEvents();
  ecran->ListeSelec()->SelectionnerLignes({2});
  ecran->SurChangementSelection(ecran->ListeSelec());
  Enregistrer("serveurs", "liste_serveurs_a_distance", Capturer(fenetre));
  delete ecran;
  delete bandeau;
  traitements->Vider();
}
// --- serveurs/liste a distance (end) ---

void PagesLienEtPublication()
{
  using namespace galerie_lien_publication;
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  {
    auto relais = NouveauRef<RelaisGalerie>(verrou.get(), traitements.get());
    auto* lien = Nouveau<TGestionASConnexionServeurSecondaire>(relais.get());
    TInstanciateurChoixServeurAS instanciateur(relais.get(), 4, 1 << 3, 4);
    {
      // Never read: empty address, no port, editable.
      std::unique_ptr<TKVSkinFrame> ecran(instanciateur.Instancier(nullptr));
      ecran->resize(760, 240);
      Enregistrer("serveurs", "choix_serveur_vide", Capturer(*ecran));
    }
    relais->Lien->Parametres = {"serveur.lycee-exemple.fr", 4443};
    relais->Lien->Etat.Actif = true;
    relais->Lien->Etat.Connecte = true;
    relais->Libelle = "Se déconnecter";
    lien->Actualiser();
    {
      // Linked: the fields and the search closed, the button disconnects.
      std::unique_ptr<TKVSkinFrame> ecran(instanciateur.Instancier(nullptr));
      ecran->resize(760, 240);
      Enregistrer("serveurs", "choix_serveur_lie", Capturer(*ecran));
    }
  }
  {
    auto relais = NouveauRef<RelaisGalerie>(verrou.get(), traitements.get());
    auto* publication = Nouveau<TGestionASPublicationZororo>(relais.get());
    relais->Publication->Parametres = {true, {"192.168.1.20", "10.0.0.4"}, "", 55000, "239.192.0.48", 7001};
    publication->Actualiser();
    TInstanciateurFrameParametresConnexionZororo instanciateur(relais.get());
    {
      // Out of service, the UDP announce on, two addresses.
      std::unique_ptr<TKVSkinFrame> ecran(instanciateur.Instancier(nullptr));
      ecran->resize(760, 420);
      Enregistrer("serveurs", "publication_hors_service", Capturer(*ecran));
    }
    relais->Publication->Parametres = {false, {"192.168.1.20"}, "", 55000, "239.192.0.48", 7001};
    relais->Publication->Etat.Actif = true;
    publication->Actualiser();
    {
      // In service: every field closed, the red message.
      std::unique_ptr<TKVSkinFrame> ecran(instanciateur.Instancier(nullptr));
      ecran->resize(760, 420);
      Enregistrer("serveurs", "publication_en_service", Capturer(*ecran));
    }
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- serveurs/lien et publication du relais (end) ---

// --- securite et administration a distance (begin): the relay's security screen, its
// connections panel, the remote-administration screen in three states and the add-range
// dialog, on services of this process ---
namespace galerie_securite
{
class ServiceSecuriteGalerie : public TObjetInterfacable, public virtual IServiceSecuriteServeurTCP
{
  KV_INTERFACES(IServiceSecuriteServeurTCP)
public:
  using Heritee = TObjetInterfacable;
  ServiceSecuriteGalerie() : TObjetInterfacable(true) {}
  bool GetModePasDeBlackListage() override { return false; }
  bool GetModeBlackListageMachine() override { return false; }
  std::vector<TypeIPPosteConnecte> GetListePostesConnectes() override { return Postes; }
  std::vector<double> GetDatesSaturation() override { return {}; }
  std::int32_t GetNiveauSecurite() override { return Niveau; }
  void GetParametres(std::int32_t& ANiveau, bool& AFiltrage, bool& AParInterdiction, TypeParametreInterdictionApplication& AI,
                     std::vector<TypeIPBlackListage>& ARegles) override
  {
    ANiveau = Niveau;
    AFiltrage = false;
    AParInterdiction = true;
    AI = {};
    ARegles = Regles;
  }
  void SetModePasDeBlackListage(bool) override {}
  void SetModeBlackListageMachine(bool) override {}
  void SetNiveauSecurite(std::int32_t A) override { Niveau = A; }
  void SetOptionsSecurite(bool, bool) override {}
  void SetInterdictionApplication(const TypeParametreInterdictionApplication&) override {}
  void SetListeIPBlackListage(const std::vector<TypeIPBlackListage>& A) override { Regles = A; }
  void EffacerBlackList() override {}
  std::int32_t Niveau = 3;
  std::vector<TypeIPBlackListage> Regles;
  std::vector<TypeIPPosteConnecte> Postes;
};

class CacheGalerie : public TGestionCacheParametresSecurite
{
public:
  explicit CacheGalerie(IServiceSecuriteServeurTCP* AService) : TGestionCacheParametresSecurite(true), FService(AService) {}
  bool GetInterlocuteur(TRef<IInterlocuteur>& A) override
  {
    A = nullptr;
    return false;
  }
  bool GetServiceSecurite(TRef<IServiceSecuriteServeurTCP>& A) override
  {
    A = FService;
    return true;
  }

private:
  TRef<IServiceSecuriteServeurTCP> FService;
};

class ServiceDistanceGalerie : public TObjetInterfacable, public virtual IServiceASAdministrationDistance
{
  KV_INTERFACES(IServiceASAdministrationDistance)
public:
  using Heritee = TObjetInterfacable;
  ServiceDistanceGalerie() : TObjetInterfacable(true) {}
  void InitialiserParametres() override {}
  void GetParametresAdministration(TypeParametresAdministrationDistance& AP, std::vector<TypeAdresseIP>& AL,
                                   std::string& AM) override
  {
    AP = Parametres;
    AL = Liste;
    AM = Message;
  }
  void SetParametresAdministration(bool, const std::string&, std::uint16_t) override {}
  void SetListeMasquesIpAutorisees(const std::vector<TypeAdresseIP>&) override {}
  TypeParametresAdministrationDistance Parametres;
  std::vector<TypeAdresseIP> Liste;
  std::string Message;
};

// The relay whose services are those of this process.
class RelaisGalerie : public galerie_barre::ServeurGalerie
{
public:
  RelaisGalerie(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements,
                IInterface* AService)
      : galerie_barre::ServeurGalerie(AVerrou, ATraitements, true, ESA_EnService), FService(AService)
  {
  }
  bool TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) override
  {
    if (AGuid != IServiceASAdministrationDistance::IID) return false;
    AService = FService;
    return true;
  }

private:
  TRef<IInterface> FService;
};
}  // namespace galerie_securite

void PagesSecuriteEtAdministrationDistance()
{
  using namespace galerie_securite;
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });

  {
    auto service = NouveauRef<ServiceSecuriteGalerie>();
    service->Regles = {{ParametreSecurite_AdressePrivilegiee, TypeAdresseIP("192.168.1.0/24"), {}},
                       {ParametreSecurite_AdressePrivilegiee, TypeAdresseIP("10.0.0.5"), TypeAdresseIP("10.0.0.9")},
                       {ParametreSecurite_AdresseInterdite, TypeAdresseIP("172.16.4.20"), {}},
                       {ParametreSecurite_AdresseControlee, TypeAdresseIP("10.8.0.0/16"), {}}};
    TypeIPPosteConnecte p1;
    p1.IP = TypeAdresseIP("192.168.1.12");
    p1.PointBlackList = 3;
    TypeIPPosteConnecte p2;
    p2.IP = TypeAdresseIP("172.16.4.20");
    p2.IdentifiantMachine = "POSTE-07";
    p2.EnBlackListe = true;
    p2.PointBlackList = 12;
    p2.NombreSuspension = 2;
    service->Postes = {p1, p2};
    auto cache = NouveauRef<CacheGalerie>(service.get());
    cache->Actualiser();
    TFicheParametreSecuriteClientServeur ecran;
    ecran.Initialiser(cache.get(), nullptr, nullptr, nullptr, {}, "MFicheParametresSecurite", false);
    ecran.resize(900, 640);
    Enregistrer("securite", "ecran", Capturer(ecran));
    ecran.TrackBarNiveauSecurite()->setValue(1);
    ecran.RadioButtonInterdireParDefaut()->SetChecked(true);
    Enregistrer("securite", "ecran_desactive_interdire", Capturer(ecran));
    ecran.PageControl()->setCurrentIndex(1);
    Enregistrer("securite", "connexions", Capturer(ecran));
  }

  const auto distance = [&](const char* ANom, bool AActif, std::vector<TypeAdresseIP> ABlocs, const char* AMessage) {
    auto service = NouveauRef<ServiceDistanceGalerie>();
    service->Parametres = {AActif, "0.0.0.0", 55002};
    service->Liste = std::move(ABlocs);
    service->Message = AMessage;
    auto relais = NouveauRef<RelaisGalerie>(verrou.get(), traitements.get(), static_cast<IServiceASAdministrationDistance*>(service.get()));
    auto* gestion = Nouveau<TGestionASAdministrationADistance>(relais.get());
    gestion->Actualiser();
    {
      TFrameAdministrationADistance ecran(nullptr, relais.get());
      ecran.resize(600, 420);
      Enregistrer("administration_distance", ANom, Capturer(ecran));
    }
  };
  distance("active", true, {TypeAdresseIP("192.168.1.0/24"), TypeAdresseIP("10.0.0.7")}, "");
  distance("sans_bloc", true, {}, "");
  distance("desactivee_echec", false, {TypeAdresseIP("192.168.1.0/24")},
           "Impossible d'écouter sur 0.0.0.0:55002 (Address already in use)");

  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- securite et administration a distance (end)

// --- securite: plages IP et libelles (begin): the dialog of allowed address ranges in
// its two modes (with the mask list dropped down) and the server labels dialog.


namespace
{
void PagesPlagesIPEtLibelles()
{
  {
    TFicheAjoutePlageIP fiche;
    fiche.SetBloc(TypeAdresseIP("192.168.1.0/24"));
    Enregistrer("securite", "plage_ip_bloc", Capturer(fiche));
    fiche.show();
    fiche.ComboMasque()->showPopup();
    QApplication::processEvents();
    QWidget* liste = fiche.ComboMasque()->view()->window();
    Enregistrer("securite", "plage_ip_masques", liste->grab().toImage());
    fiche.ComboMasque()->hidePopup();
    fiche.hide();
    fiche.RadioPlage()->SetChecked(true);
    fiche.ConfirmerDebutPlage("192.168.1.10");
    fiche.ConfirmerFinPlage("192.168.1.20");
    Enregistrer("securite", "plage_ip_plage", Capturer(fiche));
  }
  {
    TFicheAjoutePlageIP fiche;
    fiche.ConfirmerAdresseBloc("2001:db8::/64");
    Enregistrer("securite", "plage_ip_bloc_ipv6", Capturer(fiche));
  }
  {
    TFicheSaisieLibellesServeurAdministre fiche;
    fiche.SetLibelles("Relais du lycée", "Salle serveur, bâtiment B");
    Enregistrer("securite", "libelles_serveur", Capturer(fiche));
    fiche.SetLibelles("", "");
    Enregistrer("securite", "libelles_serveur_sans_nom", Capturer(fiche));
  }
}
}  // namespace
// --- securite: plages IP et libelles (end)
// --- securite/panneau des connexions (begin): the connections panel on its own, fed by a
// cache, with suspended rows and an address behind which two machines connected, sorted by
// time and by address ---
void PagesPanneauConnexions()
{
  using namespace galerie_securite;
  auto service = NouveauRef<ServiceSecuriteGalerie>();
  service->Niveau = 4;
  const auto poste = [](const char* AIP, const char* AMachine, std::int64_t AAge, bool ASuspendu, std::uint32_t ASusp,
                        std::uint32_t APoints) {
    TypeIPPosteConnecte p;
    p.IP = TypeAdresseIP(AIP);
    p.IdentifiantMachine = AMachine;
    p.TickcountDernierEvenement = TickCountActuel() - AAge * 1000;
    p.EnBlackListe = ASuspendu;
    p.NombreSuspension = ASusp;
    p.PointBlackList = APoints;
    return p;
  };
  service->Postes = {poste("127.0.0.2", "", 40, true, 1, 3000),       poste("192.168.1.12", "", 300, false, 0, 3),
                     poste("192.168.1.12", "POSTE-07", 200, false, 0, 2), poste("10.0.4.20", "", 90, false, 0, 1),
                     poste("10.0.4.20", "SALLE-12", 60, true, 2, 160), poste("10.0.4.20", "CDI-03", 30, false, 1, 0)};
  auto cache = NouveauRef<CacheGalerie>(service.get());
  cache->Actualiser();
  for (const char* tri : {"ColPosteconnecteHeure", "ColPosteconnecteIP"})
  {
    TFrameCP_PanneauControleSecuriteClientServeur panneau(nullptr);
    panneau.resize(560, 320);
    panneau.Liste()->SetColonneTri(1, tri);
    panneau.Afficher(cache.get());
    const std::string nom = std::string(tri) == "ColPosteconnecteIP" ? "adresse" : "heure";
    Enregistrer("securite", "panneau_connexions_" + nom, Capturer(panneau));
  }
}
// --- securite/panneau des connexions (end)

// --- shell: simple messages and memo (begin) ---
namespace galerie_coquille
{
// Runs AAfficher, which opens a box modally; the box is grabbed once shown and closed with
// AFermer.
void CapturerBoite(const std::string& ANom, const std::function<void()>& AAfficher,
                   const std::function<void(TKVCustomBoiteDeDialogue*)>& AFermer)
{
  QTimer minuterie;
  int essais = 0;
  QObject::connect(&minuterie, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = dynamic_cast<TKVCustomBoiteDeDialogue*>(w); b && b->isVisible())
      {
        minuterie.stop();
        QApplication::processEvents();
        Enregistrer("coquille", ANom, b->grab().toImage());
        AFermer(b);
        return;
      }
    if (++essais > 500) minuterie.stop();
  });
  minuterie.start(10);
  AAfficher();
}
}  // namespace galerie_coquille

void PagesCoquille()
{
  using galerie_coquille::CapturerBoite;
  TRef<TGestionMessageSimpleSkin> g = NouveauRef<TGestionMessageSimpleSkin>(1);
  const auto fermer = [](TKVCustomBoiteDeDialogue* AB) {
    for (TKVBDBouton b : {KVBFermer, KVBNo, KVBCancel, KVBOK, KVBYes})
      if (AB->Boutons().Contient(b))
      {
        AB->Bouton(b)->click();
        return;
      }
    AB->SetModalResult(mrCancel);
  };
  const struct
  {
    const char* nom;
    std::uint8_t genre;
    std::uint16_t boutons;
    bool largeurAuto;
  } messages[] = {
      {"message_information", 0, 8, false},   {"message_confirmation", 1, 3, false},
      {"message_general", 2, 4 | 8, false},    {"message_erreur", 3, 8, false},
      {"message_fiche", 4, 8, false},          {"message_largeur_auto", 1, 1 | 2 | 4, true},
  };
  for (const auto& m : messages)
    CapturerBoite(
        m.nom,
        [&] {
          g->AfficherMessage(true,
                             m.largeurAuto ? "Une ligne assez longue pour élargir la boîte au-delà de sa largeur"
                                           : "Les paramètres du serveur ont été enregistrés.\nIls s'appliquent dès maintenant.",
                             "Paramètres du serveur", m.genre, m.boutons, nullptr, m.largeurAuto, true, 1, 0);
        },
        fermer);
  CapturerBoite(
      "message_avec_delai",
      [&] { g->AfficherMessageTemporise("Ce message se ferme tout seul.", "Délai", 5000, 1, 1 | 2, true, 1, 0); },
      fermer);
  // The memo, editable with its help, and read-only.
  for (const bool modifiable : {true, false})
  {
    TFicheMemo::SetObservateurOuverture([modifiable](TFicheMemo* AFiche) {
      QTimer::singleShot(50, AFiche, [AFiche, modifiable] {
        QApplication::processEvents();
        Enregistrer("coquille", modifiable ? "memo" : "memo_lecture_seule", AFiche->grab().toImage());
        AFiche->BtnAnnule()->click();
      });
    });
    std::string texte = "L'erreur est apparue à l'ouverture de la liste des serveurs.\nAucune autre fenêtre n'était ouverte.";
    TFicheMemo::Saisir("Circonstances de l'erreur", "Décrivez ce que vous faisiez :", 0, 0, 0, texte, modifiable,
                       modifiable ? "Ces informations accompagnent le rapport d'erreur." : "", false);
  }
  TFicheMemo::SetObservateurOuverture(nullptr);
}
// --- shell: simple messages and memo (end) ---

// --- config_http (begin): the HTTP configuration form, a choice list, a test's results and
// the suggestions, over sessions of a folder of their own (nothing is sent) ---
void PagesConfigHttp()
{
  TRef<IGestionSkin> skin;
  TSingletonDictionnaireExtensions::TryGetExtension(skin);
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  QTemporaryDir dossier;
  const std::string d = dossier.path().toStdString() + "/";
  TypeInfoProxyHttp systeme;
  systeme.GenreConfig = ACCES_PROXY_NOMME;
  systeme.ServeurProxy = "proxy.college.fr:3128";
  systeme.PasDeProxyPour = "*.college.fr;<local>";
  EcrireConfigProxyParDefautMachine(d, systeme);
  TRef<TSessionsClientsHttpAppGraphique> sessions = NouveauRef<TSessionsClientsHttpAppGraphique>(d, "Galerie/1.0");
  sessions->VerifierChangementConfig(true);
  sessions->SetGenreConfigProxy(gcpConfigKovalin);
  sessions->SetProxyHttpKovalin("10.0.0.254:8080");
  sessions->SetProxyHttpsKovalin("10.0.0.254:8080");
  sessions->SetTabExceptionsProxiesKovalin({"localhost", "*.college.fr"});
  sessions->AjouterProxyConnu("squid.rectorat.fr:3128");
  TypeInfoAuthHttp info;
  info.Schema = SCHEMA_AUTH_BASIC;
  info.Identifiant = TypeLoginChiffre::Create("admin");
  info.MotDePasse = TypeMotDePasseChiffre::Create("x");
  sessions->ThreadConfig()->SetInfoAuthProxy("10.0.0.254:8080", info);
  {
    TFicheConfigClientsHttp fiche(nullptr, sessions.get(), nullptr, false);
    if (skin) skin->AppliquerSkinData(&fiche, 1);
    Enregistrer("config_http", "fiche", Capturer(fiche));
    fiche.ChoisirMode(gcpUrlConfig);
    sessions->ThreadConfig()->SupprimerInfoAuthDeProxies({"10.0.0.254:8080"});
    fiche.Afficher();
    Enregistrer("config_http", "fiche_adresse", Capturer(fiche));
    sessions->SetGenreConfigProxy(gcpConfigKovalin);
  }
  TKVSkinData* donnees = skin ? skin->GetSkinData(1) : nullptr;
  {
    TPossede<TContenuSelecProxy> contenu(Nouveau<TContenuSelecProxy>(sessions.get(), false));
    auto* selec = new TKVSelec(nullptr, LoadResString(ChoixConfigClientsHttp_RS_ServeursProxy), donnees, TRect{});
    QPointer<TKVSelec> vivante(selec);
    PreparerSelecChoixConfigHttp(*selec);
    selec->SetBoutonPersonnalise(LoadResString(ChoixConfigClientsHttp_RS_Tester), [](const TRect&) { return cActionNeutre; });
    selec->Executer(contenu.get(), OptionsSelec::NonBloquante | OptionsSelec::ResteOuverte, OptionsListeChoixConfigHttp);
    QApplication::processEvents();
    Enregistrer("config_http", "liste_proxies", selec->grab().toImage());
    selec->ListeSelec()->DetacherContenu();
    if (vivante) delete selec;
  }
  {
    sessions->AjouterUrlTest("http://intranet.college.fr/");
    sessions->AjouterUrlTest("https://ent.college.fr/");
    const TypeTabChaines adresses = sessions->TabUrlTestPlusBuiltIn();
    TypeTabResultatsTestsConfigClientsHttp resultats;
    const TypeEtatTestConfigClientsHttp etats[] = {etcSucces, etcErreurComm, etcAuthProxyNecessaire, etcErreurServeur};
    const char* details[] = {"Code HTTP 200 (OK)", "Échec de la requête http (délai dépassé)",
                             "Code HTTP 407 (Proxy Authentication Required)", "Code HTTP 404 (Not Found)"};
    for (std::size_t i = 0; i < adresses.size(); ++i)
    {
      TypeResultatTestConfigClientsHttp r;
      r.UrlTest = adresses[i];
      r.Etat = etats[i % 4];
      r.InfoCompl = details[i % 4];
      r.Proxy = i % 2 ? "10.0.0.254:8080" : "";
      resultats.push_back(r);
    }
    TPossede<TContenuSelecResultat> contenu(Nouveau<TContenuSelecResultat>(sessions.get(), resultats));
    auto* selec = new TKVSelecAvecMeilleureConfiguration(
        nullptr, LoadResString(ResultatsTestsConfigClientsHttp_RS_TestConfigCourante), donnees, TRect{});
    QPointer<TKVSelec> vivante(selec);
    PreparerSelecResultats(*selec, AfficherResultats_ColonneProxy | AfficherResultats_ChercherMeilleure);
    selec->Executer(contenu.get(),
                    OptionsSelec::NonBloquante | OptionsSelec::ResteOuverte | OptionsSelec::SansValidation,
                    OptionsListeResultats);
    QApplication::processEvents();
    Enregistrer("config_http", "resultats", selec->grab().toImage());
    selec->ListeSelec()->DetacherContenu();
    if (vivante) delete selec;
  }
  {
    TypeTabPropositionsModifConfigClientsHttp propositions(3);
    propositions[0].GenreConfigProxy = gcpConfigKovalin;
    propositions[0].ProxyHttpKovalin = "squid.rectorat.fr:3128";
    propositions[0].TabExceptionsProxiesKovalin = {"127.0.0.1", "*.college.fr"};
    propositions[1].GenreConfigProxy = gcpUrlConfig;
    propositions[1].UrlConfigProxies = "http://wpad.college.fr/wpad.dat";
    propositions[2].GenreConfigProxy = gcpWpad;
    TPossede<TContenuSelecProposition> contenu(Nouveau<TContenuSelecProposition>(sessions.get(), propositions));
    auto* selec =
        new TKVSelec(nullptr, LoadResString(ResultatsTestsConfigClientsHttp_RS_ModificationsSuggerees), donnees, TRect{});
    QPointer<TKVSelec> vivante(selec);
    PreparerSelecPropositions(*selec);
    selec->Executer(contenu.get(), OptionsSelec::NonBloquante | OptionsSelec::ResteOuverte, OptionsListePropositions);
    QApplication::processEvents();
    Enregistrer("config_http", "suggestions", selec->grab().toImage());
    selec->ListeSelec()->DetacherContenu();
    if (vivante) delete selec;
  }
  sessions = nullptr;
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- config_http (end) ---

// --- certificats (begin): the certificate dialogs over the certificate the build compiles in ---
void PagesCertificats()
{
  QTemporaryDir dossier;
  DefinirDossierJeuxClesPfx(dossier.path().toStdString());
  TRef<IMagasinCertificats> magasin = OuvrirMagasinCertificatsSysteme(dossier.path().toStdString(), "MY", true);
  TRef<ICertificat> c = ChargerCertificatEnRessource(EmpreinteCertificatRessourceAutoTest(), oscProcessus, false);
  magasin->Ajouter(c.get(), {});
  {
    TDialogueImportCertificats d(nullptr, "Import de certificats", magasin.get(), true);
    d.ChampFichier()->setText(QStringLiteral("/home/admin/certificats/relais.pfx"));
    d.Erreur()->setText(QStringLiteral("Impossible d'ouvrir le magasin de certificats [0x0b000074] : mac verify failure"));
    Enregistrer("certificats", "import", Capturer(d));
  }
  {
    TDialogueCertificat d(c.get(), nullptr);
    Enregistrer("certificats", "vue", Capturer(d));
  }
  {
    TDialogueChoixCertificat d(magasin.get(), nullptr);
    Enregistrer("certificats", "choix", Capturer(d));
  }
  DefinirDossierJeuxClesPfx({});
}
// --- certificats (end) ---

// --- configuration de l'hote (begin): the services page over a stand-in service manager,
// and the message that replaces the HTTP pages on this host ---
void PagesConfigurationHote()
{
  // Four of the maker's services in each colour of state, and one of another maker.
  const std::vector<std::array<const char*, 4>> services = {
      {"kovalin-relais", "Kovalin - Relais", "active", "Le relais des postes de l'établissement"},
      {"kovalin-relais-essai", "Kovalin - Relais (essai)", "inactive", "Le relais de la base d'essai"},
      {"kovalin-passerelle", "Kovalin - Passerelle", "deactivating", "La passerelle des messageries"},
      {"kovalin-sauvegarde", "Kovalin - Sauvegarde", "activating", "Les sauvegardes nocturnes"},
      {"autre", "Autre service", "active", ""}};
  // The units' files hold the long descriptions.
  QTemporaryDir unites;
  for (const auto& s : services)
    std::ofstream(unites.path().toStdString() + "/" + s[0] + ".service") << "X-Kovalin-Description=" << s[3] << "\n";
  TServiceControlManager::DefinirExecuteurCommande([&](const std::vector<std::string>& A, std::string& ASortie) {
    ASortie.clear();
    if (std::find(A.begin(), A.end(), "list-unit-files") != A.end())
      for (const auto& s : services) ASortie += std::string(s[0]) + ".service enabled enabled\n";
    if (std::find(A.begin(), A.end(), "show") != A.end())
      for (const auto& s : services)
        ASortie += std::string("Id=") + s[0] + ".service\nLoadState=loaded\nFragmentPath=" +
                   unites.path().toStdString() + "/" + s[0] + ".service\nDescription=" + s[1] +
                   "\nExecStart={ path=/opt/kovalin/ponteral ; argv[]=/opt/kovalin/ponteral -svc ; }\nActiveState=" + s[2] +
                   "\nUnitFileState=" + (s[2] == std::string("inactive") ? "disabled" : "enabled") + "\n\n";
    return 0;
  });
  DefinirTestAdministrateurConsole([] { return true; });
  {
    TFicheConfigAdminWindows fiche;
    TypeParamConfigAdminWindows p;
    p.Titre = "Administration des paramètres du système";
    p.Affichages = TypeAffichagesConfigAdminWindows{cawServeurHttp, cawServices};
    fiche.Initialiser(p, nullptr, nullptr);
    fiche.resize(760, 520);
    TFrameConfigAdminWindows& f = fiche.Frame();
    Enregistrer("configuration_hote", "services", Capturer(fiche));
    f.ListeServices()->SelectionnerLigne(2);
    f.ListeServices()->SelectionChangee();
    Enregistrer("configuration_hote", "services_selection", Capturer(fiche));
    f.ListeServices()->SelectionnerLigne(3);
    f.ListeServices()->SelectionChangee();
    Enregistrer("configuration_hote", "services_deux_selectionnes", Capturer(fiche));
  }
  DefinirTestAdministrateurConsole(nullptr);
  TServiceControlManager::DefinirExecuteurCommande(nullptr);
  // The HTTP pages' message and a start's failure, as the screen shows them.
  TRef<TGestionMessageSimpleSkin> g = NouveauRef<TGestionMessageSimpleSkin>(1);
  const auto fermer = [](TKVCustomBoiteDeDialogue* AB) { AB->close(); };
  const std::pair<const char*, std::string> messages[] = {
      {"message_http", LoadResString(ConfigAdminWindows_RS_HttpApiAbsente)},
      {"message_maximum_instances", Format(LoadResString(FrameConfigAdminWindows_RS_MaximumInstances_S), {"Kovalin - Relais"})},
      {"question_demarrage", Format(LoadResString(FrameConfigAdminWindows_RS_DemarrerService_S), {"Kovalin - Relais"})}};
  for (const auto& m : messages)
    galerie_coquille::CapturerBoite(
        std::string("../configuration_hote/") + m.first,
        [&] {
          g->AfficherMessage(true, m.second, "Administration des paramètres du système",
                             m.first[0] == 'q' ? GMS_Question : GMS_Information, m.first[0] == 'q' ? BMS_OuiNon : BMS_Ok,
                             nullptr, true, true, 1, 0);
        },
        fermer);
}
// --- configuration de l'hote (end) ---

// --- rapport d'erreur (begin): the box that offers to send an error report ---
void PagesRapportErreur()
{
  std::unique_ptr<TKVCustomBoiteDeDialogue> boite(
      TGestionRapportErreurAppGraphique::CreerBoite("Index de liste hors limites (5) dans la liste des relais."));
  galerie_coquille::CapturerBoite("rapport_erreur", [&] { boite->Afficher(true); },
                                  [](TKVCustomBoiteDeDialogue* AB) { AB->close(); });
}
// --- rapport d'erreur (end) ---

// --- fenetre du relais (begin): the main window as consoral shows a relay of this machine --
// its product logo, the relay's banner and tabs with their pictures, the menu bar, the
// security screen at the window's designed size, the lock picture before and after a resize:
// at each scale and mode, for the window's sharpness, contrast and layout.
namespace galerie_fenetre_relais
{
// Reached and in service: its screens are built.
class TRelaisAccessible : public galerie_relais::RelaisGalerie
{
public:
  using galerie_relais::RelaisGalerie::RelaisGalerie;
  bool EstAccessible() override { return true; }
  std::uint8_t GetEtat() override { return ESA_EnService; }
};

class TGestionRelais : public galerie_fenetre_admin::TGestion
{
public:
  std::vector<TGestionServeurAdministreSignale*> GetServeurs() override { return {Relais.get()}; }
  TGestionServeurAdministreSignale* GetServeur(const std::string& AId) override
  {
    return Relais && Relais->Identifiant() == AId ? Relais.get() : nullptr;
  }
  TRef<TRelaisAccessible> Relais;
};
}  // namespace galerie_fenetre_relais

void PagesFenetreRelais()
{
  using namespace galerie_fenetre_relais;
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  // The console's own lock, so that its button shows its padlock.
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto gestion = NouveauRef<TGestionRelais>();
  gestion->Relais = NouveauRef<TRelaisAccessible>(verrou.get(), traitements.get());
  gestion->Relais->SetIdentifiant("Relais");
  gestion->Relais->SetNomDescriptif("Relais du lycée", "");
  gestion->Relais->Etat = EZ_EnService;
  TComposantsFormePrincipaleAdminServeur& c = TFormePrincipaleAdminServeur::ComposantsACreer();
  c.TraitementsDifferes = traitements;
  c.Verrouillage = verrou;
  c.GestionServeurs = gestion;
  c.Information = CreerInformationApplicationConsole();
  {
    auto forme = std::make_unique<TFormePrincipaleAdminServeur>();
    forme->TerminerCreation();
    c = TComposantsFormePrincipaleAdminServeur{};
    AppliquerAspectStandard(forme.get());
    // consoral's own personalisation.
    TypeParametresPersonnalisationFenetre p;
    p.NomImageProduit = "IconeLogoMR";
    p.NomImageVerrouillage = "AccueilReseau";
    p.JeuCouleurs = JeuCouleursIdentite;
    p.CouleurFond = Fond();
    p.InstanciateurBandeauServeurs = NouveauRef<TInstanciateurFrameBandeauPonteral>().get();
    forme->InitialiserPersonnalisation(p);
    forme->resize(1024, 700);
    forme->show();
    QApplication::processEvents();
    forme->SurChangementServeurActif(nullptr, gestion->Relais.get(), false);
    gestion->Relais->Verrouiller(false);
    auto montrer = [&] {
      for (int i = 0; i < 5; ++i) traitements->Traiter(true);
      QCursor::setPos(-1000, -1000);
      QApplication::processEvents();
    };
    montrer();
    Enregistrer("fenetre_relais", "journal", Capturer(*forme));
    forme->ControleCollection()->AllerA("PARAMETRESSECURITE", true);
    montrer();
    Enregistrer("fenetre_relais", "securite", Capturer(*forme));
    verrou->Verrou = true;
    forme->show();
    forme->AppliquerEtatVerrouillage();
    montrer();
    Enregistrer("fenetre_relais", "verrouillage", Capturer(*forme));
    forme->show();
    forme->resize(1280, 800);
    montrer();
    Enregistrer("fenetre_relais", "verrouillage_agrandie", Capturer(*forme));
    verrou->Verrou = false;
  }
  gestion->Relais = nullptr;
  traitements->Vider();
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- fenetre du relais (end)

void FiltrerMessages(QtMsgType AType, const QMessageLogContext&, const QString& AMessage)
{
  if (AMessage.startsWith(QStringLiteral("This plugin does not support"))) return;
  std::fprintf(stderr, "%s%s\n", AType >= QtCriticalMsg ? "erreur : " : "", AMessage.toLocal8Bit().constData());
}

// --- delegations, base jointe, langue (begin): the delegated-authentication settings with a SAML provider's
// metadata read from its local copy; the support form with the database and temporary-access
// sections a screen supplies; the message of a language without spelling dictionary.


class TAccesGalerie : public TObjetInterfacable,
                      public virtual IPieceJointeCourrierAssistance,
                      public virtual IPieceJointeInfosAccesBaseClient
{
  KV_INTERFACES(IPieceJointeCourrierAssistance, IPieceJointeInfosAccesBaseClient)
public:
  using Heritee = TObjetInterfacable;
  TAccesGalerie() : TObjetInterfacable(true) {}
  bool GetSelectionnee() override { return true; }
  void SetSelectionnee(bool) override {}
  bool EstDisponible() override { return true; }
  bool EstProposee() override { return true; }
  std::string GetDescription() override { return "accès temporaire"; }
  std::string GetNomFichier() override { return "Acces.txt"; }
  bool Ecrire(TStream&) override { return false; }
  void SetNombreJours(std::int32_t) override {}
  void SetNomDemandeur(const std::string&) override {}
  void SetDescription(const std::string&) override {}
  bool AccesAutresPersonnesPossible() override { return true; }
  void SetAccesAutresPersonnes(bool) override {}
};

class TInfoBaseGalerie : public TObjetInterfacable, public virtual IInfoBasePourEnvoiAssistance
{
  KV_INTERFACES(IInfoBasePourEnvoiAssistance)
public:
  using Heritee = TObjetInterfacable;
  TInfoBaseGalerie() : TObjetInterfacable(true) {}
  std::string NumeroClient() override { return "123456"; }
  std::string TypeDeVersion() override { return {}; }
  bool VersionHebergee() override { return false; }
  std::string ExtensionBase() override { return ".base"; }
  std::string EmplacementBaseParDefaut() override { return "/srv/bases"; }
  std::string FiltreRecherche() override { return "Bases|*.base"; }
  std::string NomBase() override { return "/srv/bases/Lycee Jean Moulin.base"; }
  bool BaseDisponible() override { return false; }
  TypeVersion VersionBase() override { return {}; }
  std::string NomEtablissement() override { return "Lycée Jean Moulin"; }
  std::string RneEtablissement() override { return "0130001A"; }
};

void PagesDelegationsBaseEtLangue()
{
  QTemporaryDir dossier;
  const char* anciens[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
  std::string valeurs[2];
  bool presents[2] = {};
  for (int i = 0; i < 2; ++i)
    if (const char* v = std::getenv(anciens[i]))
    {
      valeurs[i] = v;
      presents[i] = true;
    }
  ::setenv("XDG_CONFIG_HOME", (dossier.path() + "/config").toStdString().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dossier.path() + "/data").toStdString().c_str(), 1);
  auto information = NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo,
                                                                       TypeVersion{2025, 3, 1, 7}, win64, FRANCE);
  {
    // A provider's metadata already fetched: its copy and the stored settings, as the form finds them.
    TRef<IDossierSpecial> dossiers(NouveauRef<TDossierSpecial>(information.get(), nullptr, nullptr).get());
    InstallerServicesDelegations(dossiers.get(), nullptr);
    std::string certificat;
    {
      outils::TSiteAssistanceSimule site;
      std::ifstream pem(site.FichierCertificat());
      for (std::string ligne; std::getline(pem, ligne);)
        if (ligne.rfind("-----", 0) != 0) certificat += ligne;
    }
    const std::string id = "{6B1F0A52-3C2D-4E8F-9A71-0D5C2B8E4F13}";
    const std::string donnees = dossiers->DossierDonnees();
    std::filesystem::create_directories(donnees);
    std::ofstream(donnees + "/saml_" + id + ".xml")
        << "<md:EntityDescriptor xmlns:md=\"urn:oasis:names:tc:SAML:2.0:metadata\" "
           "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" xmlns:saml=\"urn:oasis:names:tc:SAML:2.0:assertion\" "
           "entityID=\"https://idp.academie.test/idp\"><md:IDPSSODescriptor "
           "protocolSupportEnumeration=\"urn:oasis:names:tc:SAML:2.0:protocol\"><md:KeyDescriptor use=\"signing\">"
           "<ds:KeyInfo><ds:X509Data><ds:X509Certificate>"
        << certificat
        << "</ds:X509Certificate></ds:X509Data></ds:KeyInfo></md:KeyDescriptor>"
           "<md:SingleSignOnService Binding=\"urn:oasis:names:tc:SAML:2.0:bindings:HTTP-Redirect\" "
           "Location=\"https://idp.academie.test/idp/profile/SAML2/Redirect/SSO\"/>"
           "<saml:Attribute Name=\"urn:oid:0.9.2342.19200300.100.1.3\" FriendlyName=\"mail\"/>"
           "<saml:Attribute Name=\"urn:oid:2.5.4.42\" FriendlyName=\"givenName\"/>"
           "<saml:Attribute Name=\"urn:oid:2.5.4.4\" FriendlyName=\"sn\"/>"
           "</md:IDPSSODescriptor></md:EntityDescriptor>";
    TStockageDelegationsAuthentification stockage(TStockageDelegationsAuthentification::FichierParDefaut(dossiers.get()));
    std::ofstream(stockage.Fichier())
        << "<DelegationsAuthentification Version=\"3\"><Delegation Protocole=\"daSAML\" Id=\"" << id
        << "\" Nom=\"ENT académique\" Actif=\"true\"><URLMetadataServeur>https://idp.academie.test/idp/shibboleth"
           "</URLMetadataServeur></Delegation><Delegation Protocole=\"daWsFed\" Id=\"{0C4E2A1B-7D3F-4B9C-8E21-5A6F3D9B1C07}\" "
           "Nom=\"ADFS\"/></DelegationsAuthentification>";
    TFicheDelegationsAuthentification fiche(nullptr, &stockage, GestionnaireServicesMetadata());
    fiche.ListeDelegations()->setCurrentRow(0);
    Enregistrer("securite", "delegations", Capturer(fiche));
    RetirerServicesDelegations();
  }
  {
    TCourrierAssistanceUtile courrier(information.get(), nullptr, nullptr, NouveauRef<TInfoBaseGalerie>().get(),
                                      {NouveauRef<TPieceGalerie>(), NouveauRef<TAccesGalerie>()});
    courrier.Init();
    courrier.SetNomExpediteur("Anne Martin");
    courrier.SetIndicatifTelephone("33");
    courrier.SetNumeroTelephone("0442000000");
    courrier.SetAdresseExpediteur("anne.martin@lycee-exemple.fr");
    courrier.SetObjetDemande("Base illisible");
    courrier.SetDescription("La base ne s'ouvre plus depuis ce matin.");
    TFicheEnvoiCourrierAssistance fiche(nullptr);
    fiche.Preparer(&courrier, objBaseJointeAChoisir, nullptr);
    fiche.show();
    for (int i = 0; i < 2; ++i)
    {
      QApplication::processEvents();
      fiche.PanelTelephone()->repaint();
    }
    Enregistrer("courrier", "courrier_assistance_base_acces", Capturer(fiche));
  }
  {
    std::unique_ptr<TKVInformationNCheckBox> m(TKVCustomForm::Creer<TKVInformationNCheckBox>(nullptr, TKVBDBoutons{}));
    m->SetDisplayHTML(true);
    m->SetTexteMessage(TGenHTML::SpellCheckerNotSupported("Allemand (Allemagne)", "parametres-bureau:langues"));
    Enregistrer("correction", "langue_non_prise_en_charge", Capturer(*m));
  }
  for (int i = 0; i < 2; ++i)
    if (presents[i])
      ::setenv(anciens[i], valeurs[i].c_str(), 1);
    else
      ::unsetenv(anciens[i]);
}
// --- delegations, base jointe, langue (end)

// --- derniers controles: ombre des fenetres sans bord, HTML ecrit a la main (begin) ----
// A frameless message box over the desktop with the shadow the console draws around it
// (shown on screen only where a compositing manager runs); and HTML written by hand or by
// other programs: unquoted values, a table sized by width attributes, <font color>.
void PagesDerniersControles()
{
  {
    const std::unique_ptr<QLabel> contenu(TexteGalerie("La sauvegarde est terminée.", 300, 30));
    std::unique_ptr<TKVInformation> m(TKVCustomForm::Creer<TKVInformation>(nullptr, contenu.get()));
    const QImage boite = Capturer(*m);
    const qreal k = boite.devicePixelRatio();
    const QSize taille = (QSizeF(boite.size()) / k).toSize();
    const int bord = 24;
    QImage planche(QSize(taille.width() + 2 * bord, taille.height() + 2 * bord) * k, QImage::Format_ARGB32_Premultiplied);
    planche.setDevicePixelRatio(k);
    planche.fill(EnQColor(EstModeSombre() ? TColor(0x303030) : CouleursNeutres[1]));
    QPainter p(&planche);
    const QRect place(bord, bord, taille.width(), taille.height());
    const QRect ombre = TOmbreFenetre::GeometriePour(place);
    p.drawImage(ombre.topLeft(), TOmbreFenetre::Dessiner(ombre.size(), k));
    p.drawImage(place.topLeft(), boite);
    p.end();
    Enregistrer("formes", "message_ombre", planche);
  }
  Enregistrer("html", "valeurs_sans_guillemets", Zone(460, 170, true, [](TCanvas& c) {
    THtmlDocument d;
    d.SetHTMLString("<table cellpadding=2 border=1 width=420px><tr><td width=74px><b>Heure</b></td>"
                    "<td width=240px><b>IP</b></td><td><b>Etat</b></td></tr>"
                    "<tr><td>10:42:07</td><td>192.168.1.24</td><td><font color=\"#DC001E\">S</font></td></tr>"
                    "<tr><td>10:44:51</td><td class=contenu>10.0.0.7 - POSTE12</td><td>&nbsp;</td></tr></table>"
                    "<br><hr width=\"300px\"><font color=red>Rouge</font>, <font color='#1452D2'>bleu</font> et noir");
    d.SetDefaultFont("Arial", 9, 0);
    TypeDrawErrors e = 0;
    d.Draw(c, Rect(10, 10, 450, 160), 0, e);
  }));
}
// --- derniers controles (end) ---------------------------------------------------------

int Rendre(int AArgc, char** AArgv, const std::string& AEchelle)
{
  qInstallMessageHandler(FiltrerMessages);
  std::unique_ptr<QApplication> app = CreerApplicationGui(AArgc, AArgv);
  ChargerPoliceVantor();
  for (const bool sombre : {false, true})
  {
    OptionsLibrairies.GestionThemesVCL.themeactif = true;
    OptionsLibrairies.GestionThemesVCL.chargementdepuisfichier = false;
    OptionsLibrairies.GestionThemesVCL.ModeSombre = sombre;
    InstallerThemeSelonOptions();
    AppliquerPoliceApplication();
    g_suffixe = std::string(sombre ? "_sombre" : "_clair") + "_x" + AEchelle;
    // The run at 144 DPI renders the sample list only.
    if (const char* dpi = std::getenv("KV_GALERIE_DPI"))
    {
      g_suffixe = std::string(sombre ? "_sombre" : "_clair") + "_dpi" + dpi;
      PagesListeExemple();
      continue;
    }
    PagesDessin();
    PagesCouleurs();
    PagesZone();
    PagesQt();
    PagesConteneurs();
    PagesFormes();
    // --- mise a jour (begin)
    PagesMiseAJour();
    // --- mise a jour (end)
    PagesFenetre();
    PagesFenetreAdmin();  // --- fenetre_admin
    PagesPictogrammes();
    PagesListes();
    PagesListeExemple();
    PagesListesControlesDessines();
    PagesListesBoutonsGroupes();
    PagesListesGroupes();
    PagesListesRechercheTapee();
    PagesListesPanneauRechercheEtTri();
    PagesListesCellules();
    PagesListesColonnesEtHints();
    // --- choix de colonnes (begin)
    PagesChoixColonnes();
    // --- choix de colonnes (end)
    PagesListesGlisser();
    PagesListesBarres();
    PagesListesPanneau();
    PagesListeParametrable();
    PagesArbre();
    PagesEspion();
    PagesHtml();
    PagesMenus();
    PagesSaisies();
    PagesLegendesHtml();
    PagesEntrees();
    PagesCalendrier();
    PagesAidesDebug();
    PagesVisionneuse();
    PagesCorrection();
    PagesSelection();
    PagesSelectionFiche();
    PagesSelectionRegroupement();
    PagesWidgetsMessages();
    PagesWidgetsSaisiesEnPlace();
    PagesOngletsAffichage();
    // --- transfert (begin)
    PagesTransfert();
    // --- transfert (end)
    // --- impression (begin)
    PagesImpression();
    // --- impression (end)
    // --- apercu impression (begin)
    PagesApercuImpression();
    // --- apercu impression (end)
    PagesFormesSupport();
    // The language choice form.
    PagesChoixLangue();
    // --- debogueurs (begin)
    PagesDebogueurs();
    // --- debogueurs (end)
    PagesAssistance();
    // --- saisie de valeurs et à propos (begin)
    PagesDialoguesShellValeurs();
    // --- saisie de valeurs et à propos (end)
    PagesCoquille();
    // --- gardes d'envoi de courriers (begin)
    PagesGardesEnvoiCourriers();
    // --- gardes d'envoi de courriers (end)
    // --- autorisation navigateur (begin)
    PagesAutorisationNavigateur();
    // --- autorisation navigateur (end)
    // --- profils d'envoi d'e-mails (begin)
    PagesProfilsMessagerie();
    // --- profils d'envoi d'e-mails (end)
    // --- courrier d'assistance (begin)
    PagesCourrierAssistance();
    // --- courrier d'assistance (end)
    // --- rapport d'erreur (begin)
    PagesRapportErreur();
    // --- rapport d'erreur (end)
    // --- menus de configuration (begin)
    PagesMenusConfiguration();
    // --- menus de configuration (end)
    // --- droits (begin)
    PagesDroitsSddl();
    // --- droits (end)
    // --- serveurs (begin)
    PagesServeurs();
    // --- serveurs (end)
    // --- journal (begin)
    PagesJournal();
    // --- journal (end)
    // --- serveurs/recherche (begin)
    PagesRechercheServeur();
    // --- serveurs/recherche (end)
    // --- securite et administration a distance (begin)
    PagesSecuriteEtAdministrationDistance();
    // --- securite et administration a distance (end)
    // --- securite: plages IP et libelles (begin)
    PagesPlagesIPEtLibelles();
    // --- securite: plages IP et libelles (end)
    // --- securite/panneau des connexions (begin)
    PagesPanneauConnexions();
    // --- securite/panneau des connexions (end)
    // --- serveurs/relais (begin)
    PagesRelais();
    // --- serveurs/relais (end)
    // --- assistance du relais (begin)
    PagesAssistanceRelais();
    // --- assistance du relais (end)
    // --- serveurs/barre et onglets (begin)
    PagesBarreServeurs();
    // --- serveurs/barre et onglets (end)
    // --- utilisateurs connectes et mise a jour du relais (begin)
    PagesOngletsRelaisUtilisateursEtMaj();
    // --- utilisateurs connectes et mise a jour du relais (end)
    // --- securite/utilisateurs connectes (begin)
    PagesSecuriteUtilisateursConnectes();
    // --- securite/utilisateurs connectes (end)
    // --- serveurs/lien et publication du relais (begin)
    PagesLienEtPublication();
    // --- serveurs/lien et publication du relais (end)
    // --- serveurs/liste a distance (begin)
    PagesListeServeursADistance();
    // --- serveurs/liste a distance (end)
    // --- certificats (begin)
    PagesCertificats();
    // --- certificats (end)
    // --- configuration de l'hote (begin)
    PagesConfigurationHote();
    // --- configuration de l'hote (end)
    // --- courrier/parametres smtp (begin)
    PagesParametresSmtp();
    // --- courrier/parametres smtp (end)
    // --- parametres internet (begin)
    PagesParametresInternet();
    // --- parametres internet (end)
    // --- config_http (begin)
    PagesConfigHttp();
    // --- config_http (end)
    // --- delegations, base jointe, langue (begin)
    PagesDelegationsBaseEtLangue();
    // --- delegations, base jointe, langue (end)
    // --- fenetre du relais (begin)
    PagesFenetreRelais();
    // --- fenetre du relais (end)
    // --- derniers controles (begin)
    PagesDerniersControles();
    // --- derniers controles (end)
  }
  std::printf("galerie : %d images à l'échelle %s dans %s\n", g_pages, AEchelle.c_str(), g_sortie.c_str());
  return 0;
}


// This program again under one scale; its exit status.
int LancerAEchelle(char* AProgramme, const std::string& AEchelle, const std::vector<std::string>& AEnvironnement = {})
{
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
  {
    const std::string v(*e);
    if (v.rfind("QT_SCALE_FACTOR=", 0) != 0 && v.rfind("KV_GALERIE_ECHELLE=", 0) != 0 &&
        v != "QT_QPA_PLATFORM=offscreen")
      env.push_back(v);
  }
  // The off-screen screen has 1280 × 1024 logical pixels at every scale: a window is shown at
  // its designed size (1024 × 700 for the main window), and at 2 as at 1 rather than
  // squeezed into a quarter of the room.
  const std::string ecran = (std::filesystem::temp_directory_path() / ("galerie_ecran_" + std::to_string(::getpid()) + ".json")).string();
  // (The plain off-screen platform, as the tests ask for it, takes that screen too.)
  const char* plateforme = std::getenv("QT_QPA_PLATFORM");
  if (!plateforme || std::string_view(plateforme) == "offscreen")
  {
    const double facteur = std::max(1.0, std::atof(AEchelle.c_str()));
    if (FILE* f = std::fopen(ecran.c_str(), "w"))
    {
      std::fprintf(f, "{\"screens\": [{\"name\": \"Galerie\", \"x\": 0, \"y\": 0, \"width\": %d, \"height\": %d, "
                      "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n",
                   static_cast<int>(1280 * facteur), static_cast<int>(1024 * facteur));
      std::fclose(f);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen:configfile=" + ecran);
  }
  env.push_back("QT_SCALE_FACTOR=" + AEchelle);
  env.push_back("KV_GALERIE_ECHELLE=" + AEchelle);
  env.insert(env.end(), AEnvironnement.begin(), AEnvironnement.end());
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string option = "--sortie", sortie = g_sortie;
  char* argv[] = {AProgramme, option.data(), sortie.data(), nullptr};
  pid_t pid = 0;
  const int lance = ::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data());
  int statut = 0;
  if (lance == 0) ::waitpid(pid, &statut, 0);
  std::remove(ecran.c_str());
  if (lance != 0) return 127;
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
}
}  // namespace

int main(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--sortie") == 0 && i + 1 < argc)
      g_sortie = argv[++i];
    else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
    {
      std::puts("Utilisation : galerie [--sortie DOSSIER]\n"
                "Rend les contrôles et les écrans de la console en PNG, clair et sombre, échelles 1 et 2.");
      return 0;
    }
  }
  if (g_sortie.empty())
  {
    const std::filesystem::path programme = std::filesystem::canonical("/proc/self/exe");
    g_sortie = (programme.parent_path().parent_path() / "galerie").string();
  }
  g_sortie = std::filesystem::absolute(g_sortie).string();
  if (const char* echelle = std::getenv("KV_GALERIE_ECHELLE")) return Rendre(argc, argv, echelle);
  int code = 0;
  for (const char* echelle : {"1", "2"})
    if (const int r = LancerAEchelle(argv[0], echelle); r != 0)
    {
      std::fprintf(stderr, "galerie : échec à l'échelle %s (statut %d)\n", echelle, r);
      code = 1;
    }
  // The sample list at 144 DPI as well (logical density, scale 1).
  if (const int r = LancerAEchelle(argv[0], "1", {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=144", "KV_GALERIE_DPI=144"});
      r != 0)
  {
    std::fprintf(stderr, "galerie : échec à 144 DPI (statut %d)\n", r);
    code = 1;
  }
  return code;
}
