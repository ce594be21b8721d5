// The endless gauge: a framed bar in which a train of small pictures (or squares) slides
// from left to right and starts again, for as long as an operation of unknown length
// runs. Qt paints on the GUI thread only: the train moves on a 10-ms timer of the gauge.
#pragma once

#include <cstdint>
#include <memory>

#include <QWidget>

#include "console/ui/controls/KVControle.h"

class TKVGaugeInfinie : public QWidget, public TKVControle
{
  KV_CLASSE(TKVGaugeInfinie, TKVControle)
  explicit TKVGaugeInfinie(QWidget* AParent = nullptr);
  ~TKVGaugeInfinie() override;

  static constexpr std::uint32_t MINUTERIE_TRAIN = 1;
  static constexpr std::int32_t PERIODE_TRAIN_MS = 10;

  // Both do nothing while designing.
  void Demarrer();
  void Arreter();
  bool EnMarche() const { return FEnMarche; }

  // The animation starts and stops with the gauge's visibility.
  bool StartAuto() const { return FStartAuto; }
  void SetStartAuto(bool AValeur) { FStartAuto = AValeur; }
  std::int32_t NbImage() const { return FNbImage; }
  void SetNbImage(std::int32_t AValeur);
  // Colour of the squares, and the picture's colour when it is recoloured.
  TColor Couleur() const { return FCouleur; }
  void SetCouleur(TColor ACouleur);
  TColor CouleurFond() const { return FCouleurFond; }
  void SetCouleurFond(TColor ACouleur);
  bool ChangeCouleurPicture() const { return FChangeCouleurPicture; }
  void SetChangeCouleurPicture(bool AValeur);

  // The picture of the train (empty: squares); changing it rebuilds the strip.
  TBitmap& Image() { return *FImage; }
  void ImageModifiee();
  // The strip of NbImage pictures, nil without a picture.
  TBitmap* Bande() const { return FBande.get(); }
  // x of the first picture inside the bar, and the inner margin.
  std::int32_t Position() const { return FPosition; }
  std::int32_t Marge() const { return FMarge; }
  std::int32_t LargeurCarre() const { return FLargeurCarre; }

protected:
  void SurMinuterie(std::uint32_t AIdentifiant) override;
  void paintEvent(QPaintEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;
  void hideEvent(QHideEvent* AEvent) override;

private:
  void ConstruireBande();
  void Recolorer();
  std::int32_t PositionDepart() const;
  std::int32_t S(std::int32_t AValeur) const;

  bool FStartAuto = false;
  std::int32_t FEcart = 2;
  TColor FCouleur = 255;
  TColor FCouleurFond = clWhite;
  std::unique_ptr<TBitmap> FImage;
  std::int32_t FNbImage = 3;
  std::unique_ptr<TBitmap> FBande;
  bool FChangeCouleurPicture = false;
  bool FEnMarche = false;
  std::int32_t FPosition = 0;
  std::int32_t FMarge = 2;
  std::int32_t FHauteurCarre = 0;
  std::int32_t FLargeurCarre = 0;
  bool FDejaDemarre = false;  // the first start slides in from outside the bar
};
