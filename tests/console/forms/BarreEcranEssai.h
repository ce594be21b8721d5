// The main screen's top bar as the console's main window will put it together: the bar
// at the window's top, the tool bar on its left with two commands, the panel of round
// buttons on its right with a "Déconnexion" button and the Assistance button (hidden
// without a source). For the Xvfb test program and the gallery.
#pragma once

#include <QAction>

#include "console/forms/TuningBarreEcranPrincipal.h"
#include "console/forms/TuningBoutonAssistance2022.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/TypeJeuCouleur.h"

namespace barre_essai
{
struct TBarreEcran
{
  TBorderPanel* Barre = nullptr;
  TKVToolBar* Outils = nullptr;
  TKVPanelTitre* Boutons = nullptr;
  TBoutonSansImageEcranPrincipaux* Deconnexion = nullptr;
  TBoutonAssistance* Assistance = nullptr;

  // The window's activation changed: the tool bar's colours, then the bar's fill.
  void Activation(bool AActif) const
  {
    MettreAJourCouleursBarre(Outils, AActif);
    Barre->SetCouleurRemplissage(Outils->CouleurFond());
    Boutons->SetColor(Outils->CouleurFond());
    Barre->update();
    Boutons->update();
    Outils->update();
  }
};

inline TBarreEcran ConstruireBarre(QWidget* AFenetre, IGestionSkin* ASkin, IFournisseurActionsAssistance* ASource)
{
  TBarreEcran b;
  b.Barre = new TBorderPanel(AFenetre);
  b.Outils = new TKVToolBar(b.Barre);
  b.Outils->addAction(QStringLiteral("Serveurs"));
  b.Outils->addAction(QStringLiteral("Journaux"));
  b.Outils->SetAlign(alLeft);
  b.Outils->resize(b.Outils->sizeHint().width(), b.Barre->height());
  b.Boutons = new TKVPanelTitre(b.Barre);
  b.Boutons->SetNiveauTitre(TT_CommandesApplication);
  b.Boutons->SetColor(CouleursNeutres[8]);
  b.Boutons->SetAlign(alRight);
  b.Boutons->resize(ScaleToDPI(220), b.Barre->height());
  const TJeuxCouleurs jeu = ASkin ? ASkin->GetJeuxCouleursCourant() : JeuCouleursNeutre;
  b.Deconnexion = new TBoutonSansImageEcranPrincipaux(b.Boutons, "Déconnexion", CouleursNeutres[8], jeu.CouleurMoyen,
                                                      CouleursNeutres[8]);
  b.Boutons->AjouterControle(b.Deconnexion, 1, 5);
  b.Deconnexion->SetColor(CouleursNeutres[8]);
  b.Assistance = new TBoutonAssistance(b.Boutons, ASkin, ASource);
  return b;
}
}  // namespace barre_essai
