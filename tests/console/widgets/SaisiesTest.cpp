// In-place text and integer inputs driven by keys and clicks while their own loop runs:
// the validating keys and their rules, mandatory and unchanged texts, the integer bounds
// message and the input going on, the undefined marker, the character filter (pasted text
// included), a second open leaving the first, the field over a list cell.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include <algorithm>
#include <map>

#include "console/ui/forms/KVSkinForm.h"
#include "console/widgets/Saisies.h"
#include "framework/core/GestionExceptionApplication.h"
#include "tests/console/lists/ListesExemples.h"
#include "tests/console/ui/SondesImage.h"
#include "tests/console/widgets/SaisiesEssai.h"
#include "tests/support/Attendre.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace saisies_test
{

using namespace essai_saisies;

namespace
{
QLineEdit& EditDe(QWidget& AChamp) { return static_cast<QLineEdit&>(AChamp); }

// The input is still open after the previous step.
TScenario::TEtape ToujoursOuvert(const char* ATexte = nullptr)
{
  return [=](QWidget& AChamp) {
    EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), esInit);
    if (ATexte) {
      EXPECT_EQ(EditDe(AChamp).text().toStdString(), ATexte);
    }
  };
}

TScenario::TEtape CurseurA(int APosition)
{
  return [=](QWidget& AChamp) { EXPECT_EQ(EditDe(AChamp).cursorPosition(), APosition); };
}

TypeFonctionToucheValidation ToucheGaucheDebutFin()
{
  return [](int K, Qt::KeyboardModifiers S, bool D, bool F, TypeToucheDeValidation& T) {
    return ToucheDeValidation({Qt::Key_Left, Qt::Key_Home, Qt::Key_End}, K, S, D, F, T);
  };
}
}  // namespace

TEST(SaisiesEnPlace, ToucheDeValidationSelonLesTouchesEtLeCurseur)
{
  const std::initializer_list<int> toutes = {Qt::Key_Tab,  Qt::Key_Return, Qt::Key_PageUp, Qt::Key_PageDown,
                                             Qt::Key_End,  Qt::Key_Home,   Qt::Key_Left,   Qt::Key_Up,
                                             Qt::Key_Right, Qt::Key_Down};
  const struct
  {
    int Touche;
    Qt::KeyboardModifiers Mods;
    bool Debut, Fin;
    bool Valide;
    TypeToucheDeValidation Attendue;
  } cas[] = {
      {Qt::Key_Tab, Qt::NoModifier, false, false, true, tvTabulationAvant},
      {Qt::Key_Backtab, Qt::ShiftModifier, false, false, true, tvTabulationArriere},
      {Qt::Key_Return, Qt::NoModifier, false, false, true, tvRetour},
      {Qt::Key_Enter, Qt::KeypadModifier, false, false, true, tvRetour},
      {Qt::Key_Return, Qt::ShiftModifier, false, false, false, tvRetour},
      {Qt::Key_PageUp, Qt::NoModifier, false, false, true, tvPageHaut},
      {Qt::Key_PageDown, Qt::NoModifier, false, false, true, tvPageBas},
      {Qt::Key_End, Qt::NoModifier, false, true, false, tvFin},
      {Qt::Key_End, Qt::ControlModifier, false, false, true, tvFin},
      {Qt::Key_Home, Qt::NoModifier, true, false, false, tvDebut},
      {Qt::Key_Home, Qt::ControlModifier, false, false, true, tvDebut},
      {Qt::Key_Left, Qt::NoModifier, false, false, false, tvFlecheGauche},
      {Qt::Key_Left, Qt::NoModifier, true, false, true, tvFlecheGauche},
      {Qt::Key_Left, Qt::ControlModifier, false, false, true, tvFlecheGauche},
      {Qt::Key_Right, Qt::NoModifier, false, false, false, tvFlecheDroite},
      {Qt::Key_Right, Qt::NoModifier, false, true, true, tvFlecheDroite},
      {Qt::Key_Right, Qt::ControlModifier, false, false, true, tvFlecheDroite},
      {Qt::Key_Up, Qt::NoModifier, false, false, true, tvFlecheHaut},
      {Qt::Key_Up, Qt::ShiftModifier, false, false, false, tvFlecheHaut},
      {Qt::Key_Down, Qt::ShiftModifier, false, false, false, tvFlecheBas},
      {Qt::Key_A, Qt::NoModifier, true, true, false, tvAucune},
  };
  for (const auto& c : cas)
  {
    TypeToucheDeValidation t = tvAucune;
    EXPECT_EQ(ToucheDeValidation(toutes, c.Touche, c.Mods, c.Debut, c.Fin, t), c.Valide) << c.Touche;
    if (c.Valide) {
      EXPECT_EQ(t, c.Attendue) << c.Touche;
    }
  }
  // A key missing from the list never validates; the creation test reports Return.
  TypeToucheDeValidation t = tvAucune;
  EXPECT_FALSE(ToucheValidationRetour(Qt::Key_Tab, Qt::NoModifier, false, false, t));
  EXPECT_TRUE(ToucheValidationCreation(Qt::Key_Right, Qt::NoModifier, false, true, t));
  EXPECT_EQ(t, tvRetour);
  EXPECT_TRUE(ToucheValidationCreation(Qt::Key_Backtab, Qt::ShiftModifier, false, false, t));
  EXPECT_EQ(t, tvRetour);
}

TEST(SaisiesEnPlace, SaisieDeTexteAuClavierEtALaSouris)
{
  TFenetreSaisie f;
  const TRect rect{10, 10, 210, 32};
  const struct
  {
    const char* Nom;
    const char* Initial;
    bool Obligatoire, AnnulerSiInchange;
    TypeFonctionToucheValidation Fonction;
    std::vector<TScenario::TEtape> Etapes;
    bool Resultat;
    const char* Final;
    TypeToucheDeValidation Touche;
  } cas[] = {
      {"Échap", "abc", false, false, nullptr, {Taper("d"), Touche(Qt::Key_Escape)}, false, "abc", tvAucune},
      {"Entrée", "abc", false, false, nullptr, {Taper("d"), Touche(Qt::Key_Return)}, true, "abcd", tvRetour},
      {"Tab : la saisie finit et est prise par défaut", "abc", false, false, nullptr, {Taper("d"), Touche(Qt::Key_Tab)},
       true, "abcd", tvTabulationAvant},
      {"obligatoire vide : Entrée ne finit pas, le clic ailleurs annule", "a", true, false, nullptr,
       {Touche(Qt::Key_Backspace), Touche(Qt::Key_Return), ToujoursOuvert(""), Cliquer(f.Bouton)}, false, "a", tvRetour},
      {"inchangé, clic ailleurs : annulé", "abc", false, true, nullptr, {Cliquer(f.Bouton)}, false, "abc", tvAucune},
      {"changé, clic ailleurs : pris", "abc", false, true, nullptr, {Taper("d"), Cliquer(f.Bouton)}, true, "abcd",
       tvAucune},
      {"inchangé, Entrée : pris", "abc", false, true, nullptr, {Touche(Qt::Key_Return)}, true, "abc", tvRetour},
      {"Maj+Tab", "abc", false, false, ToucheValidationRetourTab, {Touche(Qt::Key_Backtab, Qt::ShiftModifier)}, true,
       "abc", tvTabulationArriere},
      {"Maj+Entrée ne valide pas", "abc", false, false, ToucheValidationRetourTab,
       {Touche(Qt::Key_Return, Qt::ShiftModifier), ToujoursOuvert(), Touche(Qt::Key_Tab)}, true, "abc",
       tvTabulationAvant},
      {"création : Tab", "abc", false, false, ToucheValidationCreation, {Touche(Qt::Key_Tab)}, true, "abc", tvRetour},
      {"création : Droite au milieu déplace, en fin valide", "abc", false, false, ToucheValidationCreation,
       {Touche(Qt::Key_Home), CurseurA(0), Touche(Qt::Key_Right), CurseurA(1), ToujoursOuvert(),
        Touche(Qt::Key_Right, Qt::ControlModifier)},
       true, "abc", tvRetour},
      {"création : Gauche, Début et Fin déplacent", "abc", false, false, ToucheValidationCreation,
       {Touche(Qt::Key_Left), CurseurA(2), Touche(Qt::Key_Home), CurseurA(0), Touche(Qt::Key_Left), CurseurA(0),
        Touche(Qt::Key_End), CurseurA(3), Touche(Qt::Key_Right)},
       true, "abc", tvRetour},
      {"Gauche, Début, Fin : Gauche au début", "abc", false, false, ToucheGaucheDebutFin(),
       {Touche(Qt::Key_Left), CurseurA(2), Touche(Qt::Key_Home), CurseurA(0), Touche(Qt::Key_Left)}, true, "abc",
       tvFlecheGauche},
      {"Gauche, Début, Fin : Ctrl+Fin", "abc", false, false, ToucheGaucheDebutFin(),
       {Touche(Qt::Key_End), ToujoursOuvert(), Touche(Qt::Key_End, Qt::ControlModifier)}, true, "abc", tvFin},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TScenario scenario(c.Etapes);
    std::string texte = c.Initial;
    TypeToucheDeValidation touche = tvFlecheBas;
    const bool r = OuvrirSaisie(&f.Fenetre, rect, 0, false, c.Obligatoire, c.Fonction, touche, texte, nullptr,
                                c.AnnulerSiInchange);
    EXPECT_TRUE(scenario.Fini());
    EXPECT_FALSE(scenario.Abandonne());
    EXPECT_EQ(r, c.Resultat);
    EXPECT_EQ(texte, c.Final);
    EXPECT_EQ(touche, c.Touche);
    // The field is gone, and the mouse is the window's again.
    EXPECT_EQ(TSingletonGestionSaisies::ControleDynamiqueSaisie(), nullptr);
    for (QObject* enfant : f.Fenetre.children()) EXPECT_EQ(dynamic_cast<TChampsSaisieSimple*>(enfant), nullptr);
  }
  EXPECT_TRUE(f.Messages->Vus.empty());
}

TEST(SaisiesEnPlace, FiltreDeCaracteresAussiSurLeTexteColle)
{
  TFenetreSaisie f;
  const TypeProcKeyOverride sansLettres = [](char16_t& C) {
    if ((C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z')) C = 0;
    if (C == u'_') C = u'-';
  };
  QGuiApplication::clipboard()->setText(QStringLiteral("x3y_4"));
  TScenario scenario({Taper("a1b2"), ToujoursOuvert("12"), Touche(Qt::Key_V, Qt::ControlModifier),
                      ToujoursOuvert("123-4"), Taper("_"), Touche(Qt::Key_Return)});
  std::string texte = "z";
  TypeToucheDeValidation touche;
  EXPECT_TRUE(OuvrirSaisie(&f.Fenetre, TRect{10, 10, 210, 32}, 0, true, false, nullptr, touche, texte, sansLettres,
                           false));
  EXPECT_EQ(texte, "123-4-");
}

// A paste the field cannot take whole (ten thousand characters into a port, letters into a
// number) is refused with a message that says so: the field keeps its text and its input
// goes on, also when the message box took the focus meanwhile; a paste that fits goes in.
TEST(SaisiesEnPlace, CollageQueLeChampNePrendPasRefuseAvecUnMessage)
{
  struct Cas
  {
    bool Entier;
    QString Colle;
    const char* Message;  // nullptr: pasted
    const char* Attendu;
  };
  const QString dixMille(10000, QLatin1Char('9'));
  const Cas cas[] = {
      {false, dixMille, "Le texte collé compte 10000 caractères et ce champ en accepte 30 au plus : il n'a pas été collé.",
       "8080"},
      {false, QStringLiteral("443"), nullptr, "8080443"},
      {true, dixMille, "Le nombre saisi doit être compris entre 1 et 65535.", "80"},
      {true, QStringLiteral("abc"), "Le texte collé n'est pas un nombre : il n'a pas été collé.", "80"},
      {true, QStringLiteral(" 44 "), nullptr, "8044"},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Colle.left(10).toStdString());
    TFenetreSaisie f;
    // As a message box does: the focus goes while it is shown and comes back after.
    f.Messages->PendantMessage = [&] {
      QWidget* champ = QApplication::focusWidget();
      f.Ailleurs->setFocus();
      if (champ) champ->setFocus();
    };
    QGuiApplication::clipboard()->setText(c.Colle);
    TScenario scenario({Faire([](QWidget& AChamp) { EditDe(AChamp).setCursorPosition(EditDe(AChamp).text().size()); }),
                        Touche(Qt::Key_V, Qt::ControlModifier), ToujoursOuvert(), Touche(Qt::Key_Return)});
    TypeToucheDeValidation touche;
    std::string texte = "8080";
    std::int32_t valeur = 80;
    if (c.Entier)
    {
      EXPECT_TRUE(OuvrirSaisieEntierSimple(&f.Fenetre, TRect{10, 10, 110, 32}, false, 1, 65535, false, false, nullptr, touche,
                                           valeur, false, {}, false));
      EXPECT_EQ(std::to_string(valeur), c.Attendu);
    }
    else
    {
      EXPECT_TRUE(OuvrirSaisie(&f.Fenetre, TRect{10, 10, 210, 32}, 30, false, false, nullptr, touche, texte, nullptr, false));
      EXPECT_EQ(texte, c.Attendu);
    }
    EXPECT_EQ(touche, tvRetour) << "the input went on to its Enter";
    if (c.Message)
    {
      ASSERT_EQ(f.Messages->Vus.size(), 1u);
      EXPECT_EQ(f.Messages->Vus[0].Texte, c.Message);
      EXPECT_EQ(f.Messages->Vus[0].Genre, GMS_Erreur);
    }
    else
      EXPECT_TRUE(f.Messages->Vus.empty());
  }
}

TEST(SaisiesEnPlace, EntierHorsBornesSignaleEtLaSaisieContinue)
{
  TFenetreSaisie f;
  const TRect rect{10, 10, 110, 32};
  TScenario scenario({Taper("0"), Touche(Qt::Key_Return), Faire([&](QWidget& AChamp) {
                        ASSERT_EQ(f.Messages->Vus.size(), 1u);
                        EXPECT_EQ(f.Messages->Vus[0].Texte, "Le nombre saisi doit être compris entre 1 et 65535.");
                        EXPECT_EQ(f.Messages->Vus[0].Titre, "Saisie incorrecte");
                        EXPECT_EQ(f.Messages->Vus[0].Genre, GMS_Erreur);
                        EXPECT_EQ(f.Messages->Vus[0].Options, 1);
                        EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), esInit);
                        EXPECT_EQ(EditDe(AChamp).text(), QStringLiteral("80"));
                        EXPECT_EQ(EditDe(AChamp).selectedText(), QStringLiteral("80"));
                      }),
                      Taper("8080"), Touche(Qt::Key_Tab)});
  std::int32_t valeur = 80;
  bool vide = false;
  TypeToucheDeValidation touche;
  EXPECT_TRUE(OuvrirSaisieEntier(&f.Fenetre, rect, false, 1, 65535, true, false, ToucheValidationRetourTab, touche,
                                 valeur, vide, false, false, {}, false));
  EXPECT_EQ(valeur, 8080);
  EXPECT_EQ(touche, tvTabulationAvant);

  // A message of the caller's; the focus gone with the message, the input is cancelled.
  f.Messages->PendantMessage = [&] { f.Ailleurs->setFocus(); };
  TScenario annule({Taper("7"), Touche(Qt::Key_Return)});
  valeur = 80;
  EXPECT_FALSE(OuvrirSaisieEntierSimple(&f.Fenetre, rect, false, 10, 20, true, false, nullptr, touche, valeur, false,
                                        "Hors limites", false));
  EXPECT_EQ(valeur, 80);
  EXPECT_EQ(f.Messages->Vus.back().Texte, "Hors limites");
}

TEST(SaisiesEnPlace, EntierMarqueurIndefiniVideEtInchange)
{
  TFenetreSaisie f;
  const TRect rect{10, 10, 110, 32};
  TypeToucheDeValidation touche;
  {
    // The marker left as it is: no value.
    TScenario scenario({ToujoursOuvert("XXX"), Touche(Qt::Key_Return)});
    std::int32_t valeur = 5;
    EXPECT_FALSE(OuvrirSaisieEntierSimple(&f.Fenetre, rect, false, 0, 0, true, false, nullptr, touche, valeur, true,
                                          {}, false));
    EXPECT_EQ(valeur, 5);
  }
  {
    // Empty allowed: opened empty, validated empty.
    TScenario scenario({ToujoursOuvert(""), Touche(Qt::Key_Return)});
    std::int32_t valeur = 5;
    bool vide = true;
    EXPECT_TRUE(OuvrirSaisieEntier(&f.Fenetre, rect, false, 0, 0, true, false, nullptr, touche, valeur, vide, true,
                                   false, {}, false));
    EXPECT_TRUE(vide);
    EXPECT_EQ(valeur, 0);
  }
  {
    // Unchanged and left by a click elsewhere: cancelled; a minus sign refused from 0 up.
    TScenario scenario({Taper("-"), ToujoursOuvert("12"), Cliquer(f.Bouton)});
    std::int32_t valeur = 12;
    EXPECT_FALSE(OuvrirSaisieEntierSimple(&f.Fenetre, rect, false, 0, 100, false, false, nullptr, touche, valeur,
                                          false, {}, true));
  }
}

TEST(SaisiesEnPlace, UneSecondeOuvertureFermeLaPremiere)
{
  TFenetreSaisie f;
  bool secondeOuverte = true;
  TypeToucheDeValidation toucheSeconde = tvFlecheBas;
  TScenario scenario({Taper("d"), Faire([&](QWidget&) {
                        std::string autre = "x";
                        secondeOuverte = OuvrirSaisieSurControle(f.Panneau, 0, true, false, nullptr, toucheSeconde,
                                                                 autre, nullptr);
                      })});
  std::string texte = "abc";
  TypeToucheDeValidation touche;
  EXPECT_TRUE(OuvrirSaisie(&f.Fenetre, TRect{10, 10, 210, 32}, 0, false, false, nullptr, touche, texte, nullptr, true));
  EXPECT_EQ(texte, "abcd");
  EXPECT_FALSE(secondeOuverte);
  EXPECT_EQ(toucheSeconde, tvAucune);

  // With no input in progress it opens over the panel's text.
  f.Panneau->SetCaption("Texte");
  TRect ouvert{};
  TScenario surControle({Faire([&](QWidget& AChamp) {
                           ouvert = TRect{AChamp.x(), AChamp.y(), AChamp.x() + AChamp.width(),
                                          AChamp.y() + AChamp.height()};
                           EXPECT_EQ(AChamp.parentWidget(), f.Panneau);
                         }),
                         Taper("2"), Touche(Qt::Key_Return)});
  std::string autre = "1";
  EXPECT_TRUE(OuvrirSaisieSurControle(f.Panneau, 0, false, false, nullptr, touche, autre, nullptr));
  EXPECT_EQ(autre, "12");
  EXPECT_EQ(ouvert, f.Panneau->GetRectTexte());
}

// On a form that previews keys, the input has its keys first: Escape cancels the input and
// leaves the form open; the form previews again afterwards.
TEST(SaisiesEnPlace, LaFormeNeVoitPasLesTouchesDeLaSaisie)
{
  TKVSkinForm forme;
  forme.resize(300, 120);
  forme.show();
  forme.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&forme));
  ASSERT_TRUE(forme.KeyPreview());
  bool apercuPendant = true;
  TScenario scenario({Faire([&](QWidget&) { apercuPendant = forme.KeyPreview(); }), Taper("d"),
                      Touche(Qt::Key_Escape)});
  std::string texte = "abc";
  TypeToucheDeValidation touche;
  EXPECT_FALSE(OuvrirSaisie(&forme, TRect{10, 10, 210, 32}, 0, false, false, nullptr, touche, texte, nullptr, false));
  EXPECT_TRUE(scenario.Fini());
  EXPECT_EQ(texte, "abc");
  EXPECT_FALSE(apercuPendant);
  EXPECT_TRUE(forme.isVisible());
  EXPECT_TRUE(forme.KeyPreview());
}

TEST(SaisiesEnPlace, UneExceptionPendantLaSaisieLaTermineEnErreur)
{
  TFenetreSaisie f;
  std::vector<std::string> vues;
  DefinirGestionnaireExceptionApplication([&](TObject*, const Exception& E) { vues.push_back(E.Message()); });
  TScenario scenario({Taper("d"), Faire([](QWidget&) { throw Exception("panne du gestionnaire"); })});
  std::string texte = "abc";
  TypeToucheDeValidation touche;
  EXPECT_FALSE(OuvrirSaisie(&f.Fenetre, TRect{10, 10, 210, 32}, 0, false, false, nullptr, touche, texte, nullptr, false));
  DefinirGestionnaireExceptionApplication(nullptr);
  EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), esError);
  EXPECT_EQ(texte, "abc");
  EXPECT_EQ(vues, std::vector<std::string>{"panne du gestionnaire"});
  EXPECT_EQ(TSingletonGestionSaisies::ControleDynamiqueSaisie(), nullptr);
}

namespace
{
// The commonest colour of a picture: a field's face.
QColor Face(const QImage& AImage)
{
  std::map<QRgb, int> nombres;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) ++nombres[AImage.pixel(x, y) | 0xFF000000u];
  return QColor::fromRgb(std::max_element(nombres.begin(), nombres.end(), [](const auto& A, const auto& B) {
                           return A.second < B.second;
                         })->first);
}
}  // namespace

// An open input is drawn in the mode's own shades, over a list's cell as over a screen: a
// light face in the light mode, a dark one in the dark mode (never a white box on a black
// screen), its text readable on it (WCAG AA, 4.5:1).
TEST(SaisiesEnPlace, ChampOuvertAuxCouleursDuMode)
{
  for (const bool sombre : {false, true})
    for (const bool surListe : {true, false})
    {
      SCOPED_TRACE(std::string(sombre ? "sombre" : "clair") + (surListe ? ", sur une cellule" : ", entier sur un écran"));
      const sondes_image::ModeEtPalette mode(sombre);
      QImage image;
      TScenario scenario({Taper("8080"), Faire([&](QWidget& AChamp) { image = AChamp.grab().toImage(); }),
                          Touche(Qt::Key_Escape)});
      TypeToucheDeValidation touche;
      if (surListe)
      {
        exemples::TListeExemple l;
        l.Fenetre.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&l.Fenetre));
        std::string texte;
        EXPECT_FALSE(OuvrirSaisieSurCellule(&l.G(), 1, 3, 0, true, false, nullptr, touche, texte, nullptr));
      }
      else
      {
        TFenetreSaisie f;
        std::int32_t valeur = 1;
        bool vide = false;
        EXPECT_FALSE(OuvrirSaisieEntier(&f.Fenetre, TRect{10, 10, 110, 32}, false, 0, 65535, true, false, nullptr,
                                        touche, valeur, vide, false, false, {}, false));
      }
      ASSERT_FALSE(image.isNull()) << "le champ n'a pas été vu ouvert";
      const QColor face = Face(image.convertToFormat(QImage::Format_RGB32));
      const double l = sondes_image::Luminance(face);
      if (sombre)
        EXPECT_LT(l, 0.2) << "face " << face.name().toStdString() << " : un champ clair en mode sombre";
      else
        EXPECT_GT(l, 0.5) << "face " << face.name().toStdString();
      const QColor encre = sondes_image::Encre(image, face);
      EXPECT_GE(sondes_image::Contraste(encre, face), 4.5)
          << encre.name().toStdString() << " sur " << face.name().toStdString();
    }
}

TEST(SaisiesEnPlace, SurUneCelluleDeListe)
{
  exemples::TListeExemple l;
  l.Fenetre.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&l.Fenetre));
  TKovalinListe& g = l.G();
  // The field takes the cell's input rectangle and the cells' font size.
  QRect place;
  int taille = 0;
  TScenario scenario({Faire([&](QWidget& AChamp) {
                        place = AChamp.geometry();
                        taille = AChamp.font().pointSize();
                      }),
                      Taper("e"), Touche(Qt::Key_Return)});
  std::string texte = "Ana";
  TypeToucheDeValidation touche;
  EXPECT_TRUE(OuvrirSaisieSurCellule(&g, 1, 3, 0, false, false, nullptr, touche, texte, nullptr));
  EXPECT_EQ(texte, "Anae");
  const TRect attendu = g.GetRectSaisieCellule(1, 3, g.MargeCellule());
  EXPECT_EQ(place, QRect(attendu.Left, attendu.Top, attendu.Width(), attendu.Height()));
  EXPECT_EQ(taille, g.TaillePoliceListe());
  // The list no longer paints a cell as placed under an input.
  EXPECT_FALSE(g.EnPlacementSaisie());

  // Unchanged and left by a click: cancelled on a line, accepted on the creation line,
  // where Tab validates as Return.
  TScenario inchange({Cliquer(g.Conteneur())});
  EXPECT_FALSE(OuvrirSaisieSurCellule(&g, 1, 3, 0, false, false, nullptr, touche, texte, nullptr));
  g.LancerEditionCreation(1);
  ASSERT_EQ(g.ActionPointeur(), 4);
  TScenario creation({Cliquer(g.Conteneur())});
  EXPECT_TRUE(OuvrirSaisieSurCellule(&g, 1, 1, 0, false, false, nullptr, touche, texte, nullptr));
  TScenario tab({Touche(Qt::Key_Tab)});
  EXPECT_TRUE(OuvrirSaisieSurCellule(&g, 1, 1, 0, false, false, nullptr, touche, texte, nullptr));
  EXPECT_EQ(touche, tvRetour);
}

namespace
{
// A second edit-looking panel that opens its input on a click's release, as the screens'
// fields do; what it took is noted.
class TOuvreurAuClic : public QObject
{
public:
  explicit TOuvreurAuClic(TKVPanelEdit* APanneau) : FPanneau(APanneau) { APanneau->installEventFilter(this); }
  bool eventFilter(QObject* AObjet, QEvent* AEvent) override
  {
    if (AObjet != FPanneau || AEvent->type() != QEvent::MouseButtonRelease) return false;
    std::string texte = FPanneau->Caption();
    TypeToucheDeValidation touche;
    ++Ouvertures;
    if (OuvrirSaisieSurControle(FPanneau, 0, false, false, nullptr, touche, texte, nullptr)) Pris.push_back(texte);
    return true;
  }
  int Ouvertures = 0;
  std::vector<std::string> Pris;

private:
  TKVPanelEdit* FPanneau;
};

// The events already posted, the held click's delivery among them, are all handled: a marker
// posted after them has run.
void TraiterLesEvenementsPostes()
{
  bool passe = false;
  QTimer::singleShot(0, [&] { passe = true; });
  EXPECT_TRUE(essai::AttendreQue([&] { return passe; }, 10000, [] { QApplication::processEvents(QEventLoop::AllEvents, 10); }));
}
}  // namespace

// A click that ends an input is not lost: once the input is over it reaches its target, a
// button then clicked once and a field then opening its own input, which takes the keys
// typed after the click. A click that the input refuses to end on (a value out of bounds,
// the focus taken back) never happened.
TEST(SaisiesEnPlace, LeClicQuiTermineLaSaisieAtteintSaCible)
{
  TFenetreSaisie f;
  auto* second = new TKVPanelEdit(&f.Fenetre);
  second->setGeometry(200, 60, 90, 22);
  second->show();
  TOuvreurAuClic ouvreur(second);
  int clics = 0;
  bool saisieFinieAuClic = false;
  QObject::connect(f.Bouton, &QPushButton::clicked, [&] {
    ++clics;
    saisieFinieAuClic = TSingletonGestionSaisies::ControleDynamiqueSaisie() == nullptr;
  });
  const TRect rect{10, 10, 110, 32};
  TypeToucheDeValidation touche;

  // The button: the input keeps what was typed, then the button is clicked, once.
  {
    TScenario scenario({Taper("d"), Cliquer(f.Bouton)});
    std::string texte = "abc";
    EXPECT_TRUE(OuvrirSaisie(&f.Fenetre, rect, 0, false, false, nullptr, touche, texte, nullptr, true));
    EXPECT_EQ(texte, "abcd");
    EXPECT_EQ(clics, 0) << "not while the input's caller reads its value";
    TraiterLesEvenementsPostes();
    EXPECT_EQ(clics, 1);
    EXPECT_TRUE(saisieFinieAuClic);
  }
  // The next field: its input opens on that click and has the keys typed after it.
  {
    TScenario scenario({Taper("d"), Cliquer(second), Taper("xyz"), Touche(Qt::Key_Return)});
    std::string texte = "abc";
    EXPECT_TRUE(OuvrirSaisie(&f.Fenetre, rect, 0, false, false, nullptr, touche, texte, nullptr, true));
    EXPECT_EQ(texte, "abcd");
    TraiterLesEvenementsPostes();
    EXPECT_TRUE(scenario.Fini());
    EXPECT_FALSE(scenario.Abandonne());
    EXPECT_EQ(ouvreur.Ouvertures, 1);
    EXPECT_EQ(ouvreur.Pris, std::vector<std::string>{"xyz"});
    EXPECT_EQ(TSingletonGestionSaisies::ControleDynamiqueSaisie(), nullptr);
  }
  // Out of bounds: the message, the input goes on; the click is not given afterwards.
  {
    TScenario scenario({Taper("0"), Cliquer(f.Bouton), Faire([&](QWidget&) {
                          EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), esInit) << "the input went on";
                        }),
                        Touche(Qt::Key_Escape)});
    std::int32_t valeur = 80;
    EXPECT_FALSE(OuvrirSaisieEntierSimple(&f.Fenetre, rect, false, 1, 65535, true, false, nullptr, touche, valeur, false,
                                          {}, false));
    TraiterLesEvenementsPostes();
    EXPECT_TRUE(scenario.Fini());
    ASSERT_EQ(f.Messages->Vus.size(), 1u);
    EXPECT_EQ(f.Messages->Vus[0].Texte, "Le nombre saisi doit être compris entre 1 et 65535.");
    EXPECT_EQ(clics, 1) << "the refused click reached the button";
  }
  // A click with no input open goes on as it came.
  QTest::mouseClick(f.Bouton, Qt::LeftButton);
  EXPECT_EQ(clics, 2);
}

}  // namespace saisies_test
