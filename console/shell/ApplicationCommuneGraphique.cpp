#include "console/shell/ApplicationCommuneGraphique.h"

#include "console/framework/InformationApplicationConsole.h"
#include "console/framework/UtilitaireUlv_Duree.h"
#include "console/shell/FormePrincipaleConsole.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "framework/application/I_InformationApplication.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/SignauxArret.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TApplicationCommuneGraphique)

namespace
{
TRef<IInformationApplication> InformationOuConsole(IInformationApplication* AInformation)
{
  return AInformation ? TRef<IInformationApplication>(AInformation) : CreerInformationApplicationConsole();
}
}  // namespace

TApplicationCommuneGraphique::TApplicationCommuneGraphique(IInformationApplication* AInformation)
    : TApplicationCommuneKovalin(InformationOuConsole(AInformation).get(), nullptr, false)
{
}

TApplicationCommuneGraphique::~TApplicationCommuneGraphique()
{
  Ecran::DefinirFormePrincipale(nullptr);
}

void TApplicationCommuneGraphique::Initialiser()
{
  TApplicationCommuneKovalin::Initialiser();
  FGestionSkin = NouveauRef<TGestionSkin>(&GestionnaireInvocateursMultiples());
  AjouterExtension(IGestionSkin::IID, FGestionSkin);
  FGestionSkin->DefinirJeuxCouleurs(0, JeuCouleursIdentite);
  FGestionSkin->SetJeuxCouleursCourant(JeuCouleursIdentite);
  RecenserOutilDuree(DictionnaireExtensions());
}

void TApplicationCommuneGraphique::Finaliser()
{
  FFormes.clear();
  Ecran::DefinirFormePrincipale(nullptr);
  RetirerOutilDuree(DictionnaireExtensions());
  if (FGestionSkin) SupprimerExtension(IGestionSkin::IID);
  FGestionSkin = nullptr;
  TApplicationCommuneKovalin::Finaliser();
}

void TApplicationCommuneGraphique::AdopterForme(std::unique_ptr<TKVSkinForm> AForme)
{
  AForme->resize(ScaleToDPI(AForme->width()), ScaleToDPI(AForme->height()));
  if (FFormes.empty()) Ecran::DefinirFormePrincipale(AForme.get());
  FFormes.push_back(std::move(AForme));
}

TKVSkinForm* TApplicationCommuneGraphique::FormePrincipale() const
{
  return FFormes.empty() ? nullptr : FFormes.front().get();
}

void TApplicationCommuneGraphique::Demarrer()
{
  TFormePrincipaleConsole* forme = CreerForme<TFormePrincipaleConsole>();
  AppliquerAspectStandard(forme);
  FGestionSkin->AppliquerSkinData(forme, 0);
  forme->SetCaption(GetInformationApplication()->NomApplication());
  forme->SetOnClose([](TCloseAction&) {
    if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->Arreter();
  });
  if (IBoucleEvenements* boucle = BouclePrincipale())
    FSignaux = std::make_unique<TSignauxArret>(*boucle, [this](int) {
      if (TKVSkinForm* principale = FormePrincipale()) principale->close();
    });
  forme->show();
}

void TApplicationCommuneGraphique::Arreter()
{
  FSignaux.reset();
  for (auto& f : FFormes) f->hide();
  TApplicationCommuneKovalin::Arreter();
}
