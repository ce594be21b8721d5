// The class library's image control: a PNG picture drawn at its logical size from the
// top-left corner (or centred), not stretched; with AutoSize the control takes the picture's size.
#pragma once

#include <memory>
#include <string>

#include <QWidget>

#include "console/ui/controls/KVControle.h"

class TGraphic;
class TKVPngImage;

class TImage : public QWidget, public TKVControle
{
  KV_CLASSE(TImage, TKVControle)

public:
  explicit TImage(QWidget* AParent = nullptr);
  ~TImage() override;

  // The picture of a PNG resource; a missing one shows the loader's placeholder.
  void ChargerRessource(const std::string& ANom);
  // A copy of the graphic (a cached one stays the cache's); nil shows nothing.
  void DefinirGraphic(TGraphic* AGraphic);
  const TKVPngImage* Picture() const { return FImage.get(); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValeur);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool AValeur);
  // Unstretched, the picture in the middle of the control rather than at its top-left.
  bool Center() const { return FCenter; }
  void SetCenter(bool AValeur);

protected:
  void paintEvent(QPaintEvent* AEvenement) override;

private:
  void AjusterTaille();

  std::unique_ptr<TKVPngImage> FImage;
  bool FAutoSize = false;
  bool FStretch = false;
  bool FCenter = false;
};
