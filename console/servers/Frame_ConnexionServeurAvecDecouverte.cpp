#include "console/servers/Frame_ConnexionServeurAvecDecouverte.h"

#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"

KV_CLASSE_IMPL(TFrame_ConnexionServeurAvecDecouverte)

TFrame_ConnexionServeurAvecDecouverte::TFrame_ConnexionServeurAvecDecouverte(QWidget* AOwner) : TKVSkinFrame(AOwner)
{
  FLabelAdresseIP = new TKVLabel(this);
  FEditAdresseIP = new TKVPanelEdit(this);
  FLabelPortTCP = new TKVLabel(this);
  FEditPortTCP = new TKVPanelEdit(this);
  FLabelRechercheUDP = new TKVLabel(this);
  FBtnRechercheUDP = new TKVFlatBoutonImage(this);
  FLabelRechercheUDP->setVisible(false);
  FBtnRechercheUDP->setVisible(false);
}

TFrame_ConnexionServeurAvecDecouverte::~TFrame_ConnexionServeurAvecDecouverte() = default;

void TFrame_ConnexionServeurAvecDecouverte::Initialiser(const std::string& AHote, std::uint16_t APort, bool AActif)
{
  FEditAdresseIP->SetCaption(AHote);
  FPort = APort;
  FEditPortTCP->SetCaption(std::to_string(APort));
  FEditAdresseIP->setEnabled(AActif);
  FEditPortTCP->setEnabled(AActif);
  FBtnRechercheUDP->setEnabled(AActif);
}

void TFrame_ConnexionServeurAvecDecouverte::ActiverRechercheUDP(std::int32_t ANombreNumerosVersion, std::int32_t AProduits,
                                                                std::int32_t AApplications, bool AAvecNomBase,
                                                                const std::string& ATitre, const std::string& AConsigne)
{
  FNombreNumerosVersion = ANombreNumerosVersion;
  FProduits = AProduits;
  FApplications = AApplications;
  FAvecNomBase = AAvecNomBase;
  FTitreRecherche = ATitre;
  FConsigneRecherche = AConsigne;
  FLabelRechercheUDP->setVisible(true);
  FBtnRechercheUDP->setVisible(true);
}

void TFrame_ConnexionServeurAvecDecouverte::EditAdresseIPClick() {}
void TFrame_ConnexionServeurAvecDecouverte::EditPortTCPClick() {}
void TFrame_ConnexionServeurAvecDecouverte::BtnRechercheUDPClick() {}
void TFrame_ConnexionServeurAvecDecouverte::ChangerAdresse(const std::string&) {}
void TFrame_ConnexionServeurAvecDecouverte::Disposer() {}
