/*
 * Carries results, errors and exceptions across a formatter and turns one into another. A result
 * holds a list of sub-results; writing it writes the base part, a count and each child, and
 * reading follows the same order. CreerException wraps a result in an exception that keeps a
 * reference to it. SerialiserException and LeverExceptionSerialisee are the two ends of one
 * exchange: bytes made by the first are read by the second, with the same format class, and end in
 * a raise. The AjouterSousErreur functions gather sub-results under an error that is created when
 * the first one arrives.
 */
#include "framework/core/Resultat.h"

#include "framework/core/BinaryFormatter.h"
#include "framework/core/Flux.h"
#include "framework/core/Unicode.h"

namespace
{
// EResultat and EResultatAnnulation start from a result, not a message, so they need their own
// factory: it passes a null result, which Deserialiser replaces later. The bool is ignored.
template <class C>
TObject* KvCreerEResultat(bool)
{
  return new C(TRef<IResultat>());
}
}  // namespace

KV_CLASSE_IMPL_CREABLE(TResultat, &KvCreerObjet<TResultat>)
KV_CLASSE_IMPL_CREABLE(TErreur_, &KvCreerObjet<TErreur_>)
KV_CLASSE_IMPL_CREABLE(TErreur, &KvCreerObjet<TErreur>)
KV_CLASSE_IMPL_CREABLE(TErreurAnnulation, &KvCreerObjet<TErreurAnnulation>)
KV_CLASSE_IMPL_COMPLET(EExceptionSerialisable, &KvCreerException<EExceptionSerialisable>,
                       &EExceptionSerialisable::DeclarerMetaInfo)
KV_CLASSE_IMPL_CREABLE(EExceptionSerialisableAvecTitre, &KvCreerException<EExceptionSerialisableAvecTitre>)
KV_CLASSE_IMPL_CREABLE(EExceptionRendueSerialisable, &KvCreerException<EExceptionRendueSerialisable>)
KV_CLASSE_IMPL_CREABLE(EResultat, &KvCreerEResultat<EResultat>)
KV_CLASSE_IMPL_CREABLE(EResultatAnnulation, &KvCreerEResultat<EResultatAnnulation>)
KV_CLASSE_IMPL(TInstanciateurExceptionSerialisable)
KV_CLASSE_IMPL(TInstanciateurEResultat)

KV_DECLARER_META_INFO(TResultat)
KV_DECLARER_META_INFO(TErreur)
KV_DECLARER_META_INFO(TErreurAnnulation)
KV_DECLARER_META_INFO(EExceptionSerialisable)
KV_DECLARER_META_INFO(EExceptionSerialisableAvecTitre)
KV_DECLARER_META_INFO(EExceptionRendueSerialisable)
KV_DECLARER_META_INFO(EResultat)
KV_DECLARER_META_INFO(EResultatAnnulation)

IResultats TResultat::GetTousLesResultats()
{
  // The sub-lists are collected first so that the full size is known and the final list is
  // reserved once. With children A (holding A1 and A2) and B, the total is 2 + 2 + 0 = 4 and the
  // order is A, A1, A2, B. Each call recurses into its children, so the tree must have no cycle.
  std::vector<IResultats> sousListes;
  sousListes.reserve(FResultats.size());
  std::size_t total = FResultats.size();
  for (const TRef<IResultat>& r : FResultats)
  {
    sousListes.push_back(r->GetTousLesResultats());
    total += sousListes.back().size();
  }
  IResultats tous;
  tous.reserve(total);
  for (std::size_t i = 0; i < FResultats.size(); ++i)
  {
    tous.push_back(FResultats[i]);
    tous.insert(tous.end(), sousListes[i].begin(), sousListes[i].end());
  }
  return tous;
}

// EstAnnulation is virtual, so a derived class picks the exception type by overriding it. The
// exception holds a reference to this result, not a copy of its content.
std::unique_ptr<Exception> TResultat::CreerException()
{
  if (EstAnnulation()) return std::make_unique<EResultatAnnulation>(TRef<IResultat>(this));
  return std::make_unique<EResultat>(TRef<IResultat>(this));
}

void TResultat::AjouterResultat(IResultat* AResultat)
{
  if (AResultat) FResultats.emplace_back(AResultat);
}

void TResultat::AjouterAuParent(IResultat* AParent)
{
  if (AParent) AParent->AjouterResultat(this);
}

void TResultat::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Serialiser(AFormateur, AFormat);
  // The count goes ahead of the children because Deserialiser loops exactly that many times.
  AFormateur->WriteLongint(NombreResultats());
  for (const TRef<IResultat>& r : FResultats) AFormateur->WriteInterface(r.get(), AFormat);
}

void TResultat::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Deserialiser(AFormateur, AFormat);
  std::int32_t n = AFormateur->ReadLongint();
  for (std::int32_t i = 0; i < n; ++i)
  {
    TRef<IInterface> o = AFormateur->ReadInterface(AFormat);
    // An object that does not answer IResultat is still read from the stream, then dropped;
    // skipping the read would shift everything that follows. Children are appended to those
    // FResultats already holds.
    if (TRef<IResultat> r = Supports<IResultat>(o)) AjouterResultat(r.get());
  }
}

void TErreur_::AjouterAErreur(TRef<IResultat>& AErreur, const std::string& AMessage)
{
  if (!AErreur) AErreur = NouveauRef<TErreur>(AMessage);
  AErreur->AjouterResultat(this);
}

void TErreur::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TErreur_::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FMessage);
}

void TErreur::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TErreur_::Deserialiser(AFormateur, AFormat);
  FMessage = AFormateur->ReadString();
}

// ---------------------------------------------------------------------------

bool EExceptionSerialisable::TryGetInterface(const TGUID& AIID, void** AObj)
{
  *AObj = nullptr;
  return RepondreInterfaces<IInterface, IFSTout, IAvecMetaInfoClasse>(this, AIID, AObj);
}

std::int32_t EExceptionSerialisable::QueryInterface(const TGUID& AIID, void** AObj)
{
  return TryGetInterface(AIID, AObj) ? S_OK : E_NOINTERFACE;
}

// The message opens the data of each exception class here: derived ones call this first, then
// append their own fields, and their Deserialiser reads in that order.
void EExceptionSerialisable::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  AFormateur->WriteString(FMessage);
}

void EExceptionSerialisable::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  FMessage = AFormateur->ReadString();
}

TRef<IMetaInfoClasse> EExceptionSerialisable::GetMetaInfoClasse()
{
  return TObjetSerialisable::DeclarerMetaInfoClasse(ClassType());
}

void EExceptionSerialisable::DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo)
{
  // EResultat and its descendants are created without a result, the others with an empty message.
  if (AClasse->HeriteDe(EResultat::ClasseStatique()))
    AMetaInfo->AjouterExtension(IInstanciateur::IID, Nouveau<TInstanciateurEResultat>(AClasse));
  else
    AMetaInfo->AjouterExtension(IInstanciateur::IID, Nouveau<TInstanciateurExceptionSerialisable>(AClasse));
}

void EExceptionSerialisableAvecTitre::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionSerialisable::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FTitre);
}

void EExceptionSerialisableAvecTitre::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionSerialisable::Deserialiser(AFormateur, AFormat);
  FTitre = AFormateur->ReadString();
}

void EExceptionRendueSerialisable::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionSerialisable::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FNomClasseExceptionOrigine);
}

void EExceptionRendueSerialisable::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionSerialisable::Deserialiser(AFormateur, AFormat);
  FNomClasseExceptionOrigine = AFormateur->ReadString();
}

EResultat::EResultat(TRef<IResultat> AResultat) : FResultat(std::move(AResultat))
{
  if (FResultat) FMessage = FResultat->GetMessage();
}

void EResultat::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionSerialisable::Serialiser(AFormateur, AFormat);
  AFormateur->WriteInterface(FResultat.get(), AFormat);
}

void EResultat::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionSerialisable::Deserialiser(AFormateur, AFormat);
  TRef<IInterface> o = AFormateur->ReadInterface(AFormat);
  FResultat = Supports<IResultat>(o);
  // The result's message replaces the one just read, as in the constructor. With a null result the
  // message from the data stays.
  if (FResultat) FMessage = FResultat->GetMessage();
}

TObject* TInstanciateurExceptionSerialisable::CreerInstance()
{
  // A class registered without a creation function is reported by its upper-case name before the
  // null pointer would be called.
  if (!FClasse->Creer) LeverPasDInstanciateur(MajusculesInvariantes(FClasse->Nom));
  return FClasse->Creer(false);
}

TObject* TInstanciateurEResultat::CreerInstance()
{
  if (!FClasse->Creer) LeverPasDInstanciateur(MajusculesInvariantes(FClasse->Nom));
  return FClasse->Creer(false);
}

// ---------------------------------------------------------------------------

void AjouterSousErreur(IResultat* ASousResultat, TRef<IResultat>& AErreur, const std::string& AMessage)
{
  if (!ASousResultat) return;
  if (!AErreur) AErreur = NouveauRef<TErreur>(AMessage);
  AErreur->AjouterResultat(ASousResultat);
}

void AjouterSousErreur(IInterface* ASousResultat, TRef<IResultat>& AErreur, const std::string& AMessage)
{
  if (!ASousResultat) return;
  // The object is resolved before the other overload runs, so a failed cast leaves AErreur as it
  // was and creates no empty error.
  TRef<IResultat> r = Supports<IResultat>(ASousResultat);
  if (!r) throw EInvalidCast(RTLConsts_RS_SInvalidCast);
  AjouterSousErreur(r.get(), AErreur, AMessage);
}

void AjouterSousErreurFmt(IResultat* ASousResultat, TRef<IResultat>& AErreur, std::string_view AFormat, TArgs AArgs)
{
  if (!ASousResultat) return;
  if (!AErreur) AErreur = NouveauRef<TErreur>(Format(AFormat, AArgs));
  AErreur->AjouterResultat(ASousResultat);
}

void AjouterSousErreurFmt(IInterface* ASousResultat, TRef<IResultat>& AErreur, std::string_view AFormat, TArgs AArgs)
{
  if (!ASousResultat) return;
  TRef<IResultat> r = Supports<IResultat>(ASousResultat);
  if (!r) throw EInvalidCast(RTLConsts_RS_SInvalidCast);
  AjouterSousErreurFmt(r.get(), AErreur, AFormat, AArgs);
}

std::string TexteResultats(IResultat* AResultat, bool AAvecTitres, const std::string& ASeparateur)
{
  std::string texte = AResultat->GetMessage();
  // For a message "A", one child "B" titled "T" and the separator "; ", the text with titles is
  // "A; T", CR LF, "B". The root's own title is not written, and AResultat must not be null.
  for (const TRef<IResultat>& r : AResultat->GetTousLesResultats())
  {
    texte += ASeparateur;
    if (AAvecTitres)
      if (auto t = Supports<IResultatAvecTitre>(r)) texte += t->GetTitre() + "\r\n";
    texte += r->GetMessage();
  }
  return texte;
}

TBytes SerialiserException(const std::exception& AException, IContexteSerialisation* AContexte)
{
  TBytesStream flux;
  TPossede<TBinaryFormatter> formateur(Nouveau<TBinaryFormatter>(&flux, false));
  formateur->SetContexte(AContexte);
  // The dynamic type decides the form: a serialisable exception is written itself, any other one
  // is reduced to its text and class name. The const_cast is there because WriteObject takes a
  // non-const object. The wrapper lives on the stack, so it must be written within its block.
  if (auto* e = dynamic_cast<const EExceptionSerialisable*>(&AException))
    formateur->WriteObject(const_cast<EExceptionSerialisable*>(e), TFSTout::Classe());
  else
  {
    EExceptionRendueSerialisable rendue(AException.what(), NomClasseException(AException));
    formateur->WriteObject(&rendue, TFSTout::Classe());
  }
  return flux.Bytes();
}

void LeverExceptionSerialisee(std::span<const std::uint8_t> AOctets, IContexteSerialisation* AContexte)
{
  TPointerStream flux(AOctets);
  TPossede<TBinaryFormatter> formateur(Nouveau<TBinaryFormatter>(&flux, false));
  formateur->SetContexte(AContexte);
  // The unique_ptr owns the exception that was read until Lever raises it.
  std::unique_ptr<Exception> e(LireObjetDe<Exception>(*formateur, TFSTout::Classe()));
  // This function may not return, so data holding no exception has to end in a raise as well.
  if (!e) throw EInvalidCast(RTLConsts_RS_SInvalidCast);
  e->Lever();
  __builtin_unreachable();  // Lever always raises
}
