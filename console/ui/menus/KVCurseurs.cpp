#include "console/ui/menus/KVCurseurs.h"

#include <QImage>
#include <QResource>
#include <QString>

#include "framework/application/InitialisationPlateforme.h"
#include "platform/core/Fichiers.h"
#include "platform/gui/Ecran.h"

namespace
{
constexpr const char* NOMS[NOMBRE_CURSEURS_KV] = {
    "CurseurDoubleClic",
    "CurseurClicDroit",
    "CurseurFlecheAvecPoigneeVersLeBas",
    "CurseurFlecheAvecPoigneeVersLeHaut",
    "CurseurFlecheAvecPoigneeDoubleVerticale",
    "CurseurFlecheAvecPoigneeVersLaDroite",
    "CurseurFlecheAvecPoigneeVersLaGauche",
    "CurseurFlecheAvecPoigneeDoubleHorizontale",
    "CurseurAbsence",
    "CurseurRetard",
    "CurseurEclusion",
    "CurseurSensInterdit",
    "CurseurPinceau",
    "CurseurPinceauBleu",
    "CurseurPinceauMagenta",
    "CurseurPinceauViolet",
    "CurseurPinceauBleuClair",
    "CurseurPinceauOrange",
    "CurseurPinceauRouge",
    "CurseurPinceauVert",
    "CurseurCliclong",
    "CurseurMainOuverte",
    "CurseurCreationCours",
    "CurseurInfirmerie",
    "CurseurClic",
    "CurseurPinceauGris",
    "CurseurAssistantActive",
    "CurseurPeriodeCloturee",
    "CurseurPinceauBlanc",
    "CurseurCtrl+Clic",
    "CurseurInclureDans",
    "CurseurDeplacerIci",
    "CurseurCalcul2",
    "CurseurDevoirCloture",
    "CurseurSilhouetteEleve",
    "CurseurAppelVerrouille",
    "CurseurSeuil",
    "CurseurActionImpossible",
    "CurseurChangerGroupe",
    "CurseurChangerListe",
    "CurseurChangerOrdre",
    "CurseurSuppression",
};

// The module's resources live under their own root, apart from the program's.
constexpr const char* RACINE = "/moduleCurseurs";

void ChargerUn(std::int32_t ANumero)
{
  const QString chemin = QStringLiteral(":") + RACINE + QStringLiteral("/curseurs/") + QString::fromUtf8(NOMS[ANumero - 1]);
  const QImage image(chemin);
  if (image.isNull())
  {
    Ecran::OublierCurseur(ANumero);
    return;
  }
  Ecran::DefinirCurseur(ANumero, image, image.text(QStringLiteral("HotspotX")).toInt(),
                        image.text(QStringLiteral("HotspotY")).toInt());
}

[[maybe_unused]] const bool g_etapeCurseurs = [] {
  AjouterRoutineInitialisation(&ChargerCurseursApplication, false);
  return true;
}();
}  // namespace

std::string NomCurseurKV(std::int32_t ANumero)
{
  if (ANumero < 1 || ANumero > NOMBRE_CURSEURS_KV) return {};
  return NOMS[ANumero - 1];
}

std::string FichierModuleCurseurs()
{
  std::string programme = Fichiers::CheminExecutable();
  const auto barre = programme.find_last_of('/');
  std::string dossier = programme.substr(0, barre + 1);
  std::string nom = programme.substr(barre + 1);
  const auto point = nom.find_last_of('.');
  if (point != std::string::npos && point > 0) nom.erase(point);
  return dossier + nom + ".curseurs.rcc";
}

bool ChargerCurseursDepuis(const std::string& AFichier)
{
  const QString fichier = QString::fromStdString(AFichier);
  const bool ouvert = QResource::registerResource(fichier, QString::fromUtf8(RACINE));
  if (!ouvert)
  {
    // Without the module no cursor of it exists: none is looked for (an image asked under
    // a name that is not there makes Qt load every picture format it has to try their
    // suffixes, before the first window).
    for (std::int32_t n = 1; n <= NOMBRE_CURSEURS_KV; ++n) Ecran::OublierCurseur(n);
    return false;
  }
  // The table's order: the right click first, then the double click, then the others.
  ChargerUn(2);
  ChargerUn(1);
  for (std::int32_t n = 3; n <= NOMBRE_CURSEURS_KV; ++n) ChargerUn(n);
  QResource::unregisterResource(fichier, QString::fromUtf8(RACINE));
  return true;
}

void ChargerCurseursApplication() { ChargerCurseursDepuis(FichierModuleCurseurs()); }
