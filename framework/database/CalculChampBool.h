// Computed Boolean fields of a table: a field whose value a predicate gives for each
// article, written back through the table's modify operation for the articles whose
// value changed only; the parent variant computes an article's parent first. Also the
// sort of a list of numbers by an index.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"

class TCustomXi;
class TInfoChamp;
class TIndexComparaison_;

KV_RESOURCESTRING(XiObj_RS_CycleParente_D, "Cycle de parenté : l'article %d est son propre ancêtre")

class IMajChampBool : public virtual IInterface
{
public:
  KV_INTERFACE("{E91F686F-54AF-44E2-A6E2-406450699C37}")
  virtual void MettreAJour() = 0;
};

using TPredicatChampBool = std::function<bool(std::uint32_t ANumero)>;

class TCalculChampBool : public TObjetInterfacable, public virtual IMajChampBool
{
  KV_CLASSE(TCalculChampBool, TObjetInterfacable)
  KV_INTERFACES(IMajChampBool)
  // The table and the field descriptor are borrowed: they outlive the object.
  TCalculChampBool(TCustomXi& ATable, const TInfoChamp& AChamp, TPredicatChampBool APredicat);
  ~TCalculChampBool() override;

  // IMajChampBool
  void MettreAJour() override;

protected:
  // Recomputes article ANumero; an error of the table's modify operation passes through.
  void Recalculer(std::uint32_t ANumero);
  void RendreBuffer();
  TCustomXi& FTable;

private:
  const TInfoChamp& FChamp;
  TPredicatChampBool FPredicat;
  void* FBuffer = nullptr;
};

class TCalculChampBoolAvecParente : public TCalculChampBool
{
  KV_CLASSE(TCalculChampBoolAvecParente, TCalculChampBool)
  TCalculChampBoolAvecParente(TCustomXi& ATable, const TInfoChamp& AChamp, const TInfoChamp& AChampParent,
                              TPredicatChampBool APredicat);
  // Parents before children, each article once. A chain of parents that comes back to
  // an article raises Exception naming it; articles modified before stay modified.
  void MettreAJour() override;

private:
  const TInfoChamp& FChampParent;
};

TRef<IMajChampBool> CreerMajChampBool(TCustomXi& ATable, const TInfoChamp& AChamp, TPredicatChampBool APredicat);
TRef<IMajChampBool> CreerMajChampBoolAvecParente(TCustomXi& ATable, const TInfoChamp& AChamp,
                                                 const TInfoChamp& AChampParent, TPredicatChampBool APredicat);

// The numbers whose article exists and that the index admits, in the index's order
// (its comparison, then the admission, then the number); with ASansDoublons a number
// equal to the previous one is left out.
std::vector<std::uint32_t> NumerosTriesSelonIndex(TIndexComparaison_& AIndex, std::span<const std::uint32_t> ANumeros,
                                                  bool ASansDoublons);
