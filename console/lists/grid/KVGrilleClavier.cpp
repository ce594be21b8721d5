// The grid's keys: moves of the current cell and the selection, tree folding, Delete,
// and the typed characters handed to its typed search (KVRechercheTapee); the grid's timers.
#include <QKeyEvent>
#include <QStyle>

#include <unicode/uchar.h>

#include <algorithm>

#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVDragControlKovalin.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
// The character classes a typed search takes: letters and digits, punctuation (with the
// soft hyphen), symbols, Backspace, Escape and the space.
bool CaractereRecherche(char16_t C)
{
  if (C == 8 || C == 27 || C == ' ' || C == 0xAD) return true;
  if (C >= 0xD800 && C <= 0xDFFF) return false;
  if (u_isalnum(C)) return true;
  switch (u_charType(C))
  {
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_MATH_SYMBOL:
    case U_OTHER_SYMBOL: return true;
    default: return false;
  }
}

bool EditionLigne(TORBOptions AOptions) { return AOptions.Contient(AvecCreation) || AOptions.Contient(AvecModification); }

}  // namespace

std::int32_t TKovalinListe::CodeTouche(std::int32_t AToucheQt)
{
  switch (AToucheQt)
  {
    case Qt::Key_Backspace: return vkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vkReturn;
    case Qt::Key_Escape: return vkEscape;
    case Qt::Key_PageUp: return vkPrior;
    case Qt::Key_PageDown: return vkNext;
    case Qt::Key_End: return vkEnd;
    case Qt::Key_Home: return vkHome;
    case Qt::Key_Left: return vkLeft;
    case Qt::Key_Up: return vkUp;
    case Qt::Key_Right: return vkRight;
    case Qt::Key_Down: return vkDown;
    case Qt::Key_Delete: return vkDelete;
    default: return AToucheQt;
  }
}

TAbstractInfoColonne* TKovalinListe::ColonneDeTri()
{
  if (!FConteneur || FConteneur->NombreTris() <= 0) return nullptr;
  const std::string nom = FConteneur->GetColonneTri(1);
  return nom.empty() ? nullptr : ColonneAfficheeParNom(nom);
}

bool TKovalinListe::TriDescendant() { return FSource && FSource->GetSensTris()[0] == -1; }

void TKovalinListe::DemarrerSurvol()
{
  // The screen now carries drawing the picture does not: the next refresh redraws it.
  FControleur.FSurcoucheMontree = true;
  DemarrerMinuterie(cMinuterieSurvol, 150);
}

bool TKovalinListe::LigneSuivanteSelectionnable(TListCoord& ACell)
{
  for (std::int32_t r = ACell.Y + 1; r < FRowCount; ++r)
    if (CelluleSelectionnable(TListCoord{ACell.X, r}, false))
    {
      ACell.Y = r;
      return true;
    }
  return false;
}

bool TKovalinListe::LignePrecedenteSelectionnable(TListCoord& ACell)
{
  for (std::int32_t r = ACell.Y - 1; r > FFixedRows; --r)
    if (CelluleSelectionnable(TListCoord{ACell.X, r}, false))
    {
      ACell.Y = r;
      return true;
    }
  // The caller's own test decides whether the first data row is taken.
  if (RowHeight(FFixedRows) != 0) ACell.Y = FFixedRows;
  return false;
}

bool TKovalinListe::EditerAuClavier(std::int32_t& AKey, Qt::KeyboardModifiers AShift)
{
  if (AKey != Qt::Key_Insert && AKey != Qt::Key_F2 && AKey != vkReturn) return false;
  if ((AShift & ~Qt::KeypadModifier) != Qt::NoModifier || !FEditable) return false;
  const bool creation = FORBOptions.Contient(AvecCreation) && FFixedRows > 0;
  TListCoord ligne{-1, -1};
  if (FOptions.Contient(goCellSelect))
  {
    if (!FSel.Cellules().empty()) ligne = FSel.Cellules().front();
  }
  else if (!FSel.Lignes().empty())
    ligne = TListCoord{std::clamp(FCourante.X, FFixedCols, std::max(FFixedCols, FColCount - 1)),
                       static_cast<std::int32_t>(*FSel.Lignes().begin()) + FFixedRows - 1};
  if (AKey != Qt::Key_Insert && ligne.Y >= FFixedRows && ligne.Y < FRowCount)
  {
    if (!FORBOptions.Contient(AvecModification)) return false;
    AKey = 0;
    LancerEdition(ligne);
    return true;
  }
  if (!creation) return false;
  AKey = 0;
  LancerEditionCreation(PremiereColonneCreation());
  return true;
}

void TKovalinListe::SupprimerLigneSelectionnee()
{
  if (FSel.Lignes().empty()) return;
  // The lowest selected rank, in the first scrolling column: always a data cell.
  const TListCoord c{FFixedCols, static_cast<std::int32_t>(*FSel.Lignes().begin()) + FFixedRows - 1};
  if (!RequeteSuppression(c)) return;
  Supprimer();
  Invalider();
  DonnerFocusSiPossible(this);
}

void TKovalinListe::EtapeArbre(TListCoord& ACell, bool ADroite)
{
  if (!FSource || !FSource->GetModeArbre()) return;
  const std::uint32_t ligne = LigneEnNumero(ACell.Y);
  if (ligne == 0) return;
  TypeInfoCumul d;
  bool deployable = FSource->GetInfoCumul(ligne, d) && d.EstDeployable();
  d.NumeroArticle = ligne;  // the data source's answer may have emptied it
  if (deployable)
  {
    TypeInfosCell infos;
    // The first column that makes the row no longer deployable ends the test.
    for (TAbstractInfoColonne* c : FAffichage)
    {
      c->CompleterInfosCumul(ligne, d, infos);
      if (!d.EstDeployable())
      {
        deployable = false;
        break;
      }
    }
  }
  TIndexComparaison_* index = FSource->GetIndexAffichage();
  auto ligneDeNumero = [&](std::uint32_t ANumero) {
    return index ? index->RangDeNumero(ANumero) + FFixedRows - 1 : -1;
  };
  if (deployable && d.FEstDeploye != ADroite)
  {
    // Folded or unfolded in place; the selected lines stay selected where they go.
    Deployer(d, ADroite);
    return;
  }
  if (!ADroite)
  {
    if (const std::uint32_t pere = FSource->GetPere(ligne); pere != 0)
      if (const std::int32_t r = ligneDeNumero(pere); r >= FFixedRows) ACell.Y = r;
    return;
  }
  const std::vector<std::uint32_t> fils = FSource->GetListeFils(ligne, false, true);
  if (!fils.empty())
    if (const std::int32_t r = ligneDeNumero(fils.front()); r >= FFixedRows) ACell.Y = r;
}

void TKovalinListe::KeyDown(std::int32_t& AKey, Qt::KeyboardModifiers AShift)
{
  if (FControleur.FOnKeyDown) FControleur.FOnKeyDown(AKey, AShift);
  // Escape closes the list's search panel.
  if (AKey == vkEscape && FControleur.FSurFermerRecherche) FControleur.FSurFermerRecherche();
  if (AKey == 0 || EditerAuClavier(AKey, AShift)) return;
  if (FFixedRows >= FRowCount)
  {
    AKey = 0;
    return;
  }
  TListCoord n = FCourante;
  TListCoord t = FHautGauche;
  TInfosDessin info;
  CalculerInfosDessin(info);
  const auto [p, q] = CalculerTaillePage(info);
  const bool celluleSeule = FOptions.Contient(goCellSelect);
  if (AShift & Qt::ControlModifier)
  {
    switch (AKey)
    {
      case vkPrior: n.Y = t.Y; break;
      case vkNext: n.Y = info.Vert.DerniereEntiere; break;
      case vkEnd: n = TListCoord{FColCount - 1, FRowCount - 1}; break;
      case vkHome: n = TListCoord{FFixedCols, FFixedRows}; break;
      default: break;
    }
  }
  else
    switch (AKey)
    {
      case vkEscape:
        if (EditionLigne(FORBOptions) && FEnSaisie)
        {
          if (FSurSelection) FSurSelection();
          Invalider();
        }
        break;
      case vkPrior: n.Y = FFixedRows + q - 1 < n.Y ? n.Y - q : FFixedRows; break;
      case vkNext: n.Y = n.Y < FRowCount - 1 - q ? n.Y + q : FRowCount - 1; break;
      case vkEnd: n.Y = FRowCount - 1; break;
      case vkHome: n.Y = FFixedRows; break;
      case vkLeft:
        if (celluleSeule)
          n.X = std::clamp(n.X - 1, FFixedCols, FColCount - 1);
        else
          EtapeArbre(n, false);
        break;
      case vkUp:
        if (n.Y > FFixedRows) LignePrecedenteSelectionnable(n);
        break;
      case vkRight:
        if (celluleSeule)
          n.X = std::clamp(n.X + 1, FFixedCols, FColCount - 1);
        else
          EtapeArbre(n, true);
        break;
      case vkDown:
        if (n.Y < FRowCount - 1) LigneSuivanteSelectionnable(n);
        break;
      case vkDelete:
        // The key stays the caller's: nothing else happens here.
        SupprimerLigneSelectionnee();
        return;
      default: break;
    }
  if (!(n == FCourante))
  {
    n.X = std::clamp(n.X, FFixedCols, std::max(FFixedCols, FColCount - 1));
    n.Y = std::clamp(n.Y, FFixedRows, std::max(FFixedRows, FRowCount - 1));
  }
  if (n == FCourante)
  {
    DonnerFocusSiPossible(this);
    return;
  }
  if (!CelluleSelectionnable(n, true)) return;
  AnnulerRecherche();
  const bool etendre = FORBOptions.Contient(AvecMultiSelec) && (AShift & Qt::ShiftModifier);
  if (celluleSeule)
  {
    if (etendre && !FSel.Cellules().empty())
      SelectionnerBlocCellules(FSel.Cellules().front(), n);
    else
      SelectionnerCellule(n);
  }
  else if (etendre && !FSel.Lignes().empty())
    EtendreSelectionLignes(n);
  else
    SelectionnerLigneSeule(n);
  // The new row becomes the top row when it was out of the page.
  if (n.Y < t.Y || n.Y > t.Y + q - 1) t.Y = n.Y;
  if (n.X < t.X || n.X > t.X + p) t.X = n.X;
  if (!(t == FHautGauche))
  {
    const TListCoord m = CalculerHautGaucheMax(TListCoord{FColCount - 1, FRowCount - 1}, info);
    t.X = std::clamp(t.X, FFixedCols, std::max(FFixedCols, m.X));
    t.Y = std::clamp(t.Y, FFixedRows, std::max(FFixedRows, m.Y));
    if (!(t == FHautGauche)) DeplacerHautGauche(t.X, t.Y);
  }
  DeplacerCourante(n.X, n.Y, false);
  AKey = 0;
  DonnerFocusSiPossible(this);
}

void TKovalinListe::AnnulerRecherche()
{
  if (!FControleur.FRecherche.Texte().empty() && FControleur.FRecherche.Mode() != TRechercheTapee::rtAucune)
  {
    ArreterMinuterie(cMinuterieRecherche);
    RafraichirAffichage();
  }
  FControleur.FRecherche.Vider();
}

void TKovalinListe::KeyPress(char16_t& AKey, Qt::KeyboardModifiers AShift)
{
  if (AShift & (Qt::AltModifier | Qt::ControlModifier)) return;
  if (AKey == vkReturn)
  {
    if (EditionLigne(FORBOptions)) AKey = 0;
    AnnulerRecherche();
    return;
  }
  if (!CaractereRecherche(AKey) || FFixedRows >= FRowCount) return;
  if (AKey == vkBack)
    FControleur.FRecherche.RetirerDernier();
  else if (AKey == vkEscape)
  {
    // An Escape on an empty search text goes no further either.
    if (!FControleur.FRecherche.Texte().empty())
    {
      AKey = 0;
      AnnulerRecherche();
    }
    return;
  }
  else
    FControleur.FRecherche.AjouterCaractere(AKey);
  ArreterMinuterie(cMinuterieRecherche);
  FControleur.FRecherche.SetPlage(FFixedRows, FRowCount - 1);
  TListCoord x = FCourante;
  if (FOptions.Contient(goCellSelect))
  {
    if (!FSel.Cellules().empty()) x.Y = FSel.Cellules().front().Y;
  }
  else if (!FSel.Lignes().empty())
    x.Y = static_cast<std::int32_t>(*FSel.Lignes().begin()) + FFixedRows - 1;
  TMatchParse b;
  b.Avant = true;
  if (!OptionsLibrairies.ForcerParseurListeAutomatique && FControleur.FSurParseur)
  {
    FControleur.FRecherche.SetMode(TRechercheTapee::rtParseur);
    const std::int32_t r = FControleur.FSurParseur(FControleur.FRecherche.Texte());
    if (r >= 0)
    {
      b.Methode = apValeur;
      b.Ponderation = 4;
      b.Index = r + FFixedRows - 1;
      b.Avant = false;
    }
  }
  if (OptionsLibrairies.AutoriserParseurListeAutomatique && b.Index == -1)
    // Ended early: the character stays in the text, nothing runs until the next key.
    if (!ChercherDansCache(x, b)) return;
  if (FControleur.FRecherche.Mode() != TRechercheTapee::rtParseur && TriDescendant() && b.Index >= 0) b.Index = FRowCount + FFixedRows - b.Index - 1;
  if (b.Index >= 0)
  {
    FControleur.FRecherche.SetDerniereCorrespondance(b);
    b.Index = std::clamp(b.Index, FFixedRows, FRowCount - 1);
    const bool choisie = FOptions.Contient(goCellSelect) ? !FSel.Cellules().empty() : !FSel.Lignes().empty();
    if (b.Index != x.Y || !choisie)
    {
      x.Y = b.Index;
      if (FOptions.Contient(goCellSelect))
        SelectionnerCellule(x);
      else
        SelectionnerLigneSeule(x);
      RendreVisible(x);
      DeplacerCourante(x.X, x.Y, true);
      DonnerFocusSiPossible(this);
    }
  }
  DemarrerMinuterie(cMinuterieRecherche, FControleur.FRecherche.CalculerDelai());
  RafraichirAffichage();
}

bool TKovalinListe::ChercherDansCache(TListCoord& X, TMatchParse& B)
{
  TAbstractInfoColonne* colonne = ColonneDeTri();
  if (!colonne) return false;
  // In a tree, the search stays among the row's children or its siblings.
  if (FSource && FSource->GetModeArbre())
    if (const std::uint32_t ligne = LigneEnNumero(X.Y); ligne != 0)
    {
      TIndexComparaison_* index = FSource->GetIndexAffichage();
      TypeInfoCumul cumul;
      cumul.NumeroArticle = ligne;
      if (FSource->GetInfoCumul(ligne, cumul) && cumul.FLevel < cumul.FLevelMax)
      {
        if (!LigneSuivanteSelectionnable(X)) return false;
        FControleur.FRecherche.SetPlage(X.Y, X.Y + static_cast<std::int32_t>(FSource->GetListeFils(ligne, true, false).size()) - 1);
      }
      else if (const std::uint32_t pere = FSource->GetPere(ligne); pere != 0 && index)
      {
        const std::int32_t debut = index->RangDeNumero(pere) + FFixedRows;
        FControleur.FRecherche.SetPlage(debut, debut + static_cast<std::int32_t>(FSource->GetListeFils(pere, true, false).size()) - 1);
      }
    }
  X.X = std::max(0, PositionAffichage(colonne->Numero) - 1);  // from 1
  const bool change = FCacheRecherche.empty();
  if (change) CalculerInfosColonne(X.X);
  const TypeDrawCell genreCache = FGenreCacheRecherche;
  if (genreCache == dwDefault || genreCache == dwImage || genreCache == dwVantorFont || genreCache == dwCoche) return false;
  if (change && TriDescendant())
  {
    // Title entries first again, then the data entries in reverse row order.
    std::reverse(FCacheRecherche.begin(), FCacheRecherche.end());
    for (std::int32_t i = 0; i < FFixedRows && !FCacheRecherche.empty(); ++i)
      std::rotate(FCacheRecherche.rbegin(), FCacheRecherche.rbegin() + 1, FCacheRecherche.rend());
  }
  return FControleur.FRecherche.Chercher(FCacheRecherche, genreCache, change, FRowCount, B);
}

void TKovalinListe::TraiterTouche(QKeyEvent* AEvenement)
{
  std::int32_t touche = CodeTouche(AEvenement->key());
  const Qt::KeyboardModifiers etat = AEvenement->modifiers();
  KeyDown(touche, etat);
  bool utilisee = touche == 0;
  // The characters of the key, as the typed search reads them.
  for (const QChar q : AEvenement->text())
  {
    char16_t c = q.unicode();
    KeyPress(c, etat);
    if (c == 0) utilisee = true;
  }
  AEvenement->setAccepted(utilisee);
}

void TKovalinListe::DessinerCadreRecherche(TCanvas& ACanvas)
{
  if (FControleur.FRecherche.Texte().empty() || FControleur.FRecherche.Mode() == TRechercheTapee::rtAucune) return;
  TAbstractInfoColonne* colonne = ColonneDeTri();
  if (!colonne) return;
  const std::int32_t k = PositionAffichage(colonne->Numero) - 1;
  if (k < 0) return;
  TInfosDessin info;
  CalculerInfosDessin(info);
  const std::int32_t premiere = std::max(FControleur.FRecherche.PlageDebut(), FHautGauche.Y);
  // The last row the window shows, even in part.
  const std::int32_t basVisible = MouseCoord(0, std::max(0, height() - 1), info).Y;
  const std::int32_t derniere = std::min(FControleur.FRecherche.PlageFin(), basVisible >= 0 ? basVisible : FRowCount - 1);
  if (premiere > derniere) return;
  const TRect haut = CellRect(k, premiere, true), bas = CellRect(k, derniere, true);
  if (haut.Right <= haut.Left) return;
  const TRect cadre{haut.Left, haut.Top, haut.Right, bas.Bottom};
  const TColor couleur = FCouleurCadreSaisie;
  const std::int32_t e = std::max(1, Echelle(2) / 2 + 1);
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = couleur;
  for (std::int32_t i = 0; i < e; ++i)
    ACanvas.FrameRect(TRect{cadre.Left + i, cadre.Top + i, cadre.Right - i, cadre.Bottom - i});
  // Arrows where the range goes on beyond the page, in the middle of the frame's edge.
  const std::int32_t t = std::max(6, ExtentZero().cy / 2);
  const std::int32_t milieu = (cadre.Left + cadre.Right - t) / 2;
  auto fleches = [&] {
    if (FControleur.FRecherche.PlageDebut() < premiere) DrawTriangleArrow(ACanvas, milieu, cadre.Top + e + 1, t, 2, couleur, couleur);
    if (FControleur.FRecherche.PlageFin() > derniere) DrawTriangleArrow(ACanvas, milieu, cadre.Bottom - e - 2 - t, t, 3, couleur, couleur);
  };
  // The row reached: tinted, stronger for an exact or prefix match; the typed text on a
  // label.
  const TMatchParse& trouvee = FControleur.FRecherche.DerniereCorrespondance();
  const std::int32_t ligne = trouvee.Index;
  if (ligne < premiere || ligne > derniere)
  {
    fleches();
    return;
  }
  const TRect r = CellRect(k, ligne, true);
  const bool exacte = trouvee.Methode == apValeur || trouvee.Methode == apStartsWith;
  TCanvasHelper::FillRectAlpha(ACanvas, exacte ? 70 : 35, TRect{r.Left + e, r.Top, r.Right - e, r.Bottom}, clNone, couleur);
  TFont police = PoliceListe();
  police.SetStyle(fsBold);
  police.SetColor(clWhite);
  ACanvas.Font() = police;
  const TSize taille = ACanvas.TextExtent(FControleur.FRecherche.Texte());
  const std::int32_t marge = Echelle(3);
  // At the cell's right end, clear of the left-aligned texts.
  const std::int32_t hautEtiquette = std::min(taille.cy + 2 * marge, r.Bottom - r.Top);
  const std::int32_t y = (r.Top + r.Bottom - hautEtiquette) / 2;
  const TRect etiquette{std::max(r.Left + e, r.Right - e - taille.cx - 2 * marge), y, r.Right - e, y + hautEtiquette};
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = couleur;
  ACanvas.FillRect(etiquette);
  ACanvas.Brush().Style = bsClear;
  ACanvas.TextOut(etiquette.Left + marge, etiquette.Top + (hautEtiquette - taille.cy) / 2, FControleur.FRecherche.Texte());
  ACanvas.Brush().Style = bsSolid;
  fleches();
}

void TKovalinListe::DefilerPendantGlisser(TPoint APoint)
{
  // A delete-drag, or one that does nothing here, never scrolls.
  TDragControlKovalin* glisser = ObjetGlisser();
  if (!EnGlisser() || !glisser || glisser->DragAction() == dlaSuppression || glisser->DragAction() == dlaAucun) return;
  TInfosDessin info;
  CalculerInfosDessin(info);
  const TRect zone{info.Horz.LimiteFixe, info.Vert.LimiteFixe, info.Horz.LimiteGrille, info.Vert.LimiteGrille};
  const std::int32_t barre = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const TRect autour{-barre, -barre, info.Horz.LimiteGrille + barre, info.Vert.LimiteGrille + barre};
  auto dedans = [](const TRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; };
  if (!dedans(autour, APoint) || dedans(zone, APoint)) return;
  TListCoord c = FHautGauche;
  if (info.Horz.DerniereVisible != info.Horz.DerniereEntiere || c.X != FFixedCols)
  {
    if (APoint.X < zone.Left) --c.X;
    else if (APoint.X > zone.Right) ++c.X;
  }
  if (APoint.Y < zone.Top) --c.Y;
  else if (APoint.Y > zone.Bottom) ++c.Y;
  const TListCoord m = CalculerHautGaucheMax(TListCoord{FColCount - 1, FRowCount - 1}, info);
  c.X = std::clamp(c.X, FFixedCols, std::max(FFixedCols, m.X));
  c.Y = std::clamp(c.Y, FFixedRows, std::max(FFixedRows, m.Y));
  if (!(c == FHautGauche)) DeplacerHautGauche(c.X, c.Y);
}
