// Intrusive first-in first-out queue of objects, used to pass requests and events
// between threads (the users guard it with their own lock). An object is in at most
// one queue at a time; queue operations allocate nothing.
#pragma once

#include "framework/core/Classe.h"

class TObjetEmpilable : public TObject
{
  KV_CLASSE(TObjetEmpilable, TObject)
  TObjetEmpilable* Suivant() const { return FSuivant; }
  void SetSuivant(TObjetEmpilable* ASuivant) { FSuivant = ASuivant; }

private:
  TObjetEmpilable* FSuivant = nullptr;
};

class TPileObjetsEmpilables : public TObject
{
  KV_CLASSE(TPileObjetsEmpilables, TObject)
  TPileObjetsEmpilables() = default;
  TPileObjetsEmpilables(const TPileObjetsEmpilables&) = delete;
  TPileObjetsEmpilables& operator=(const TPileObjetsEmpilables&) = delete;
  ~TPileObjetsEmpilables() override;  // destroys what is still queued

  // Appends at the tail; nullptr is ignored. The object enters with Suivant() nullptr.
  void Empiler(TObjetEmpilable* AObjet);
  // Removes the head; false (queue unchanged) when empty or when the head is APasLui.
  bool TryDepiler(TObjetEmpilable*& AObjet, const TObjetEmpilable* APasLui = nullptr);
  // With true, destroys every queued object from head to tail; with false only forgets them.
  void Vider(bool ADetruireObjets);
  bool EstVide() const { return FPremier == nullptr; }
  // Moves every element of APile, in order, to the tail of this queue.
  void TransfererDepuis(TPileObjetsEmpilables& APile);

private:
  TObjetEmpilable* FPremier = nullptr;
  TObjetEmpilable* FDernier = nullptr;
};
