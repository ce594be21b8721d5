// The cells of the column chooser's two lists (shown and hidden columns). Column "1":
// each column's picture and short label, grey when hidden, red when always visible.
// Column "2": its long label with the sum mark of the columns that may group the rows,
// and the picture of its grouping level at the right. Everything is read from the
// chooser, row by row.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "console/lists/KVSkinListe.h"
#include "console/ui/panels/TypesTransfertKovalin.h"

class IFicheCPChoixColonne;
class TKVPngImage;
struct TypeDescriptifColonne;

class TInfoColonneChoixColonne : public TInfoColonne
{
  KV_CLASSE(TInfoColonneChoixColonne, TInfoColonne)
  // AFicheCP is borrowed: the chooser owns the lists that own this column. The caller
  // adds the column to its list.
  TInfoColonneChoixColonne(IFicheCPChoixColonne* AFicheCP, TypeListeSelection AZone, const std::string& ANom,
                           const std::string& ATitre, std::int32_t ALargeur);
  ~TInfoColonneChoixColonne() override;
  static std::unique_ptr<TInfoColonneChoixColonne> CreateChxCol(IFicheCPChoixColonne* AFicheCP,
                                                                TypeListeSelection AZone, const std::string& ANom,
                                                                const std::string& ATitre, std::int32_t ALargeur);

  void DessinerCellule(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;

  // Levels 1 to 10 have a picture; nullptr outside.
  TKVPngImage* ImageNiveau(std::int32_t ANiveau);
  static constexpr std::int32_t cNombreImagesNiveau = 10;

private:
  void DessinerNiveau(const TypeDescriptifColonne& D, const std::string& ANom, TListORBDrawState AState,
                      std::int32_t ARow, const TRect& ARect);

  TypeListeSelection FZone;
  TGraphic* FImgCouleur = nullptr;  // the image cache's
  TGraphic* FImageSigma = nullptr;
  TGraphic* FImageSigmaInactif = nullptr;
  std::array<std::unique_ptr<TKVPngImage>, cNombreImagesNiveau> FImageDeployer;
  IFicheCPChoixColonne* FFicheCPChoixColonne;
};
