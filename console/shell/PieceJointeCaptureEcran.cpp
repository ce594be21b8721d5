/*
 * Copies the clipboard's picture once, at construction, and encodes it to PNG when asked to write
 * it. What is copied to the clipboard afterwards does not alter the attachment.
 */
#include "console/shell/PieceJointeCaptureEcran.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "framework/core/Flux.h"

KV_CLASSE_IMPL(TPieceJointeCaptureEcran)

TPieceJointeCaptureEcran::TPieceJointeCaptureEcran() : TObjetInterfacable(true)
{
  if (QClipboard* pressePapiers = QGuiApplication::clipboard())
  {
    QImage image = pressePapiers->image();
    // A null FImage is the sole sign that there was no picture; EstDisponible and Ecrire both rely
    // on it.
    if (!image.isNull()) FImage = std::make_unique<QImage>(std::move(image));
  }
}

TPieceJointeCaptureEcran::~TPieceJointeCaptureEcran() = default;

bool TPieceJointeCaptureEcran::EstDisponible() { return FImage != nullptr; }

std::string TPieceJointeCaptureEcran::GetDescription() { return LoadResString(PieceJointeCaptureEcran_RS_Description); }

std::string TPieceJointeCaptureEcran::GetNomFichier()
{
  return LoadResString(PieceJointeCaptureEcran_RS_NomFichier) + ".png";
}

bool TPieceJointeCaptureEcran::Ecrire(TStream& AFlux)
{
  if (!FImage) return false;
  // Encoded in memory first, so a failed encoding returns false before AFlux has received a single
  // byte.
  QByteArray png;
  QBuffer tampon(&png);
  tampon.open(QIODevice::WriteOnly);
  if (!FImage->save(&tampon, "PNG")) return false;
  try
  {
    AFlux.WriteBuffer(png.constData(), png.size());
  }
  catch (const std::exception&)
  {
    // A stream that refuses the bytes: the attachment is not written, as the caller expects.
    return false;
  }
  return true;
}
