#include "console/widgets/ImplMonsieurFiche.h"

#include <QFile>

#include <memory>

#include <nlohmann/json.hpp>

#include "console/shell/interfaces/JSONUtilitaire.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/forms/KVForm.h"
#include "console/widgets/KVCadreTraductionEditeur.h"
#include "framework/core/Encodage.h"
#include "framework/core/FichierTexte.h"

KV_CLASSE_IMPL(TMonsieurFiche)

TMonsieurFiche::TMonsieurFiche() : TObjetInterfacable(true) {}

std::int32_t TMonsieurFiche::Afficher(const std::string& ANomMessage)
{
  if (ANomMessage.empty()) return 0;
  const std::unique_ptr<TKVTraductionEditeur> panneau = std::make_unique<TKVTraductionEditeur>(GetFichePremierPlan());
  // A message that cannot be read or shown shows nothing: the answer is 0.
  try
  {
    panneau->Charger(ANomMessage);
    TKVCustomBoiteDeDialogue* boite = panneau->Boite();
    if (!boite) return 0;
    boite->Afficher(true);
    return TKVCustomBoiteDeDialogue::ModalResultBouton(boite->BoutonFermeture());
  }
  catch (const std::exception&)
  {
    return 0;
  }
}

std::string TMonsieurFiche::GetTitre(const std::string& ANomMessage)
{
  // Title panels ask for it while their form is built: a help text missing from the
  // resources gives no title rather than a form that cannot open.
  QFile fichier(QString::fromStdString(CheminDescriptionMessage(ANomMessage)));
  if (ANomMessage.empty() || !fichier.open(QIODevice::ReadOnly)) return {};
  const QByteArray octets = fichier.readAll();
  TRessourceTexte flux(std::span(reinterpret_cast<const std::uint8_t*>(octets.constData()),
                                 static_cast<std::size_t>(octets.size())));
  std::string texte, titre;
  const TEncoding* encodage = nullptr;
  LireContenuTexte(flux, texte, TEncoding::UTF8(), encodage);
  if (texte.empty()) return titre;
  const std::unique_ptr<TJSONObjet> objet = TJSONUtilitaire::Parse(texte);
  TJSONUtilitaire::GetString(objet.get(), "titre", titre, -1);
  return titre;
}
