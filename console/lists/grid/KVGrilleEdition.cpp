// The grid's editing loop: a cell is edited by its column's edit procedure, then the key
// that ended the input leads to the next cell (rows of height 0 and columns without an
// edit procedure skipped), until an offset leads nowhere; the creation line walks its
// creation columns and starts a new line after each completed one.
#include <algorithm>
#include <cstdlib>

#include "console/lists/KVSkinListe.h"
#include "console/ui/controls/KVControlsUtils.h"

void TKovalinListe::DecalageSuivantCreation(TListCoord, TypeToucheDeValidation AKey, TListCoord& AOffset)
{
  AOffset = AKey == tvRetour || AKey == tvTabulationAvant ? TListCoord{1, 0} : TListCoord{0, 0};
}

void TKovalinListe::DecalageSuivantParDefaut(TListCoord, TypeToucheDeValidation AKey, TListCoord& AOffset)
{
  switch (AKey)
  {
    case tvRetour:
    case tvFlecheBas:
    case tvPageBas: AOffset = {0, 1}; break;
    case tvTabulationAvant:
    case tvFin:
    case tvFlecheDroite: AOffset = {1, 0}; break;
    case tvFlecheHaut:
    case tvPageHaut: AOffset = {0, -1}; break;
    case tvTabulationArriere:
    case tvDebut:
    case tvFlecheGauche: AOffset = {-1, 0}; break;
    default: AOffset = {0, 0}; break;
  }
}

void TKovalinListe::DecalageSuivant(TListCoord ACell, TypeToucheDeValidation AKey, TListCoord& AOffset)
{
  if (FControleur.FActionPointeur == 4)
    DecalageSuivantCreation(ACell, AKey, AOffset);
  else
    DecalageSuivantParDefaut(ACell, AKey, AOffset);
}

void TKovalinListe::AppliquerProcedureEdition(TAbstractInfoColonne& AColonne, TListCoord ACell,
                                              TypeToucheDeValidation& AKind, bool& AContinue)
{
  // The menu stays away while the input runs; whatever the procedure raises, the input
  // state is cleared before the error goes on.
  QMenu* menu = FMenuContextuel;
  FMenuContextuel = nullptr;
  OublierPointAppui();
  FHtmlDocsPeints.clear();
  try
  {
    AColonne.AppliquerProcedureEdition(ACell.X, ACell.Y, AKind, AContinue);
  }
  catch (...)
  {
    FMenuContextuel = menu;
    TerminerSaisieCellule();
    FControleur.FEnEdition = false;
    FControleur.FActionPointeur = 0;
    Invalider();
    throw;
  }
  FMenuContextuel = menu;
  TerminerSaisieCellule();
  Invalider();
}

bool TKovalinListe::LancerEdition(TListCoord ACell)
{
  if (!RequeteModification(ACell)) return false;
  DonnerFocusSiPossible(this);
  const std::int32_t gauche = FHautGauche.X;
  auto montrer = [this](TListCoord C) {
    if (C.X != FColCount - 1 && FOptions.Contient(goColSizing)) RendreVisible(C);
  };
  montrer(ACell);
  Modifier();
  FControleur.FActionPointeur = 16;
  TAbstractInfoColonne* colonne = ColonneAffichee(ACell.X);
  bool continuer = colonne && colonne->EditableAvecProcedureEdition();
  FControleur.FEnEdition = true;
  TListCoord e = ACell;
  bool reponse = false;
  while (continuer && isVisible())
  {
    DeplacerCourante(e.X, e.Y, true);
    DebuterSaisieCellule(e);
    continuer = false;
    TypeToucheDeValidation genre = tvRetour;
    AppliquerProcedureEdition(*colonne, e, genre, continuer);
    reponse = genre == tvRetour;
    FControleur.FEnEdition = false;
    if (!continuer || !isVisible()) break;
    TListCoord o{0, 0};
    if (FControleur.FSurContinuerEdition)
      FControleur.FSurContinuerEdition(e, genre, o);
    else
      DecalageSuivant(e, genre, o);
    const std::int32_t n = e.X + o.X;
    if (n >= FColCount) break;
    std::int32_t ligne = e.Y;
    if (o.Y == 0)
      continuer = o.X != 0;
    else
    {
      // |O.Y| rows of height above 0 up or down.
      std::int32_t reste = std::abs(o.Y), r = e.Y;
      const std::int32_t pas = o.Y < 0 ? -1 : 1;
      while (reste > 0)
      {
        r += pas;
        if (r < FFixedRows || r >= FRowCount) break;
        if (RowHeight(r) > 0) --reste;
      }
      if (reste > 0) break;
      ligne = r;
    }
    if (!continuer) break;
    std::int32_t col = -1;
    if (std::abs(o.X) == 1)
    {
      for (std::int32_t c = e.X + o.X; c >= 0 && c < static_cast<std::int32_t>(FAffichage.size()); c += o.X)
        if (TAbstractInfoColonne* k = ColonneAffichee(c); k && k->EditableAvecProcedureEdition())
        {
          col = c;
          break;
        }
    }
    else if (TAbstractInfoColonne* k = ColonneAffichee(n); n >= 0 && k && k->EditableAvecProcedureEdition())
      col = n;
    if (col < 0) break;
    e = TListCoord{col, ligne};
    colonne = ColonneAffichee(col);
    FControleur.FEnEdition = true;
    DeplacerCourante(e.X, e.Y, true);
    if (FOptions.Contient(goCellSelect))
    {
      FSel.DefinirCellules({e});
      TInfosDessin info;
      CalculerInfosDessin(info, width(), height());
      if (e.Y < FHautGauche.Y || e.Y > info.Vert.DerniereVisible) RendreVisible(e);
      NotifierSelection();
    }
    else
    {
      DefinirSelection({static_cast<std::uint32_t>(e.Y - FFixedRows + 1)});
      AfficherSelection();
    }
  }
  FControleur.FEnEdition = false;
  if (FControleur.FSurTerminerEdition) FControleur.FSurTerminerEdition();
  if (FHautGauche.X != gauche) DeplacerHautGauche(gauche, FHautGauche.Y);
  Invalider();
  FControleur.FActionPointeur = 0;
  return reponse;
}

void TKovalinListe::LancerEditionCreation(std::int32_t ACol)
{
  const std::int32_t r = FFixedRows - 1;
  if (!RequeteCreation(TListCoord{ACol, r}))
  {
    if (FSurClic) FSurClic();
    return;
  }
  if (FColonnesCreation.empty())
  {
    DeselectionnerTout();
    FControleur.FActionPointeur = 4;
    DeplacerCourante(ACol, r, true);
    if (FSurClic) FSurClic();
    return;
  }
  auto borner = [this](TListCoord C) {
    return TListCoord{std::min(C.X, FColCount - 1), std::min(C.Y, FRowCount - 1)};
  };
  const TListCoord creation = borner(TListCoord{ACol, r});
  FControleur.FActionPointeur = 4;
  FControleur.FEnEdition = true;
  bool continuer = true;
  while (continuer)
  {
    DeselectionnerTout();
    std::size_t k = 0;
    bool aucune = true;
    while (continuer && k < FColonnesCreation.size())
    {
      const std::int32_t n = FColonnesCreation[k];
      if (n == 0 || n > NombreColonnes()) break;
      TAbstractInfoColonne* colonne = ColonneParNumero(n);
      const std::int32_t p = PositionAffichage(n) - 1;  // the display column, from 0
      if (!colonne || p < 0 || !colonne->EditableAvecProcedureEdition())
      {
        ++k;
        continue;
      }
      aucune = false;
      const TListCoord e{p, r};
      DeplacerCourante(e.X, e.Y, true);
      if (e.X != FColCount - 1 && FOptions.Contient(goColSizing)) RendreVisible(e);
      DebuterSaisieCellule(e);
      TypeToucheDeValidation genre = tvRetour;
      AppliquerProcedureEdition(*colonne, e, genre, continuer);
      FControleur.FEnEdition = false;
      if (continuer)
      {
        TListCoord o{0, 0};
        if (FControleur.FSurContinuerEdition)
          FControleur.FSurContinuerEdition(e, genre, o);
        else
          DecalageSuivant(e, genre, o);
        const std::int64_t suivant = static_cast<std::int64_t>(k) + o.X;
        if (suivant < 0) break;
        k = static_cast<std::size_t>(suivant);
      }
    }
    if (aucune) continuer = false;
    if (continuer) continuer = !FControleur.FSurTerminerCreation || FControleur.FSurTerminerCreation();
    const TListCoord c = borner(creation);
    DeplacerCourante(c.X, c.Y, true);
    if (c.X != FColCount - 1 && FOptions.Contient(goColSizing)) RendreVisible(c);
  }
  FControleur.FEnEdition = false;
  if (FControleur.FSurTerminerEdition) FControleur.FSurTerminerEdition();
  FControleur.FActionPointeur = 0;
  Invalider();
}
