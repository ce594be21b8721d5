// The screen capture a support mail offers as an attachment: the picture on the
// clipboard when the attachment is made, sent as PNG.
#pragma once

#include <memory>
#include <string>

#include "console/administration/PieceJointeJournalEvenement.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"

class QImage;

KV_RESOURCESTRING(PieceJointeCaptureEcran_RS_Description, "la capture d'écran")
KV_RESOURCESTRING(PieceJointeCaptureEcran_RS_NomFichier, "CaptureEcran")

class TPieceJointeCaptureEcran : public TObjetInterfacable, public virtual IPieceJointeCourrierAssistance
{
  KV_CLASSE(TPieceJointeCaptureEcran, TObjetInterfacable)
  KV_INTERFACES(IPieceJointeCourrierAssistance)
  // Takes the clipboard's picture now; none when the clipboard holds no picture.
  TPieceJointeCaptureEcran();
  ~TPieceJointeCaptureEcran() override;

  // IPieceJointeCourrierAssistance
  bool GetSelectionnee() override { return FSelectionnee; }
  void SetSelectionnee(bool AValeur) override { FSelectionnee = AValeur; }
  // Its check box is enabled only when a picture was taken.
  bool EstDisponible() override;
  bool EstProposee() override { return true; }
  std::string GetDescription() override;
  std::string GetNomFichier() override;
  bool Ecrire(TStream& AFlux) override;

private:
  std::unique_ptr<QImage> FImage;
  bool FSelectionnee = false;
};
