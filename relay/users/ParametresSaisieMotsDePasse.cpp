/*
 * Keeps the password-entry settings as one block of seven values and moves them between memory,
 * change reports and a stored stream. A setter compares, calls AvantModification, stores, then
 * reports the value under a change number and a parameter name; RejouerModification takes that
 * same pair and ends in the same setter. Ecrire and Lire share one field order for the newest
 * layout. When a base file is loaded, LireSelonVersion picks the layout from the stored version
 * and then raises settings that fall short of a minimum.
 */
#include "relay/users/ParametresSaisieMotsDePasse.h"

#include "framework/database/net/FichierNetBase.h"

KV_CLASSE_IMPL(_TParametresSaisieMotsDePasse)
KV_CLASSE_IMPL(TParametresSaisieMotsDePasse)

namespace
{
// Bit i of the result stands for the enumerator of ordinal i: a set holding ordinals 0 and 2 gives
// 1 | 4 = 5. AMax is included in the loop and must stay below 32, since a wider shift of a 32-bit
// value is undefined.
template <class E, class S>
std::uint32_t VersMasque(S AVal, std::uint32_t AMax)
{
  std::uint32_t r = 0;
  for (std::uint32_t i = 0; i <= AMax; ++i)
    if (AVal.Contient(static_cast<E>(i))) r |= 1u << i;
  return r;
}
// Inverse of VersMasque. Bits above AMax are dropped silently: with AMax = 1, the mask 5 gives
// back ordinal 0 alone. S appears only as the return type, so callers have to name both template
// arguments.
template <class E, class S>
S DepuisMasque(std::uint32_t AVal, std::uint32_t AMax)
{
  S r;
  for (std::uint32_t i = 0; i <= AMax; ++i)
    if (AVal & (1u << i)) r.Inclure(static_cast<E>(i));
  return r;
}

// Comparison, change report and stream all use this number, so its bit layout is also the stored
// format.
std::uint32_t MasqueModes(TypeModesGestionDoubleAuthentification A)
{
  return TMethodesModesGestionDoubleAuthentification::EnsembleEnCardinal(A);
}
TypeModesGestionDoubleAuthentification ModesDepuis(std::uint32_t A)
{
  return TMethodesModesGestionDoubleAuthentification::CardinalEnEnsemble(A);
}
std::uint32_t MasqueOptions(TypeOptionsGenerationMotDePasse A) { return TMethodesOptionsGenerationMotDePasse::EnsembleEnCardinal(A); }
TypeOptionsGenerationMotDePasse OptionsDepuis(std::uint32_t A) { return TMethodesOptionsGenerationMotDePasse::CardinalEnEnsemble(A); }
}  // namespace

std::uint32_t TMethodesOptionsGenerationMotDePasse::EnsembleEnCardinal(TypeOptionsGenerationMotDePasse AVal)
{
  // The bound must be the highest ordinal of the enumeration: an option beyond it would be missing
  // from the stream and unnoticed by the setter's comparison. CardinalEnEnsemble needs the same
  // bound for a round trip.
  return VersMasque<TypeOptionGenerationMotDePasse>(AVal, OGMDP_AvecControleIdentifiantDifferent);
}

TypeOptionsGenerationMotDePasse TMethodesOptionsGenerationMotDePasse::CardinalEnEnsemble(std::uint32_t AVal)
{
  return DepuisMasque<TypeOptionGenerationMotDePasse, TypeOptionsGenerationMotDePasse>(AVal,
                                                                                      OGMDP_AvecControleIdentifiantDifferent);
}

// Assigns the fields directly, so AvantModification is not called either. The constructor relies
// on this to fill the two sets, which have no initializer of their own in the class.
void _TParametresSaisieMotsDePasse::Reinitialiser()
{
  FTailleMinMotDePasse = 10;
  FOptionsGenerationMotDePasse = {OGMDP_AvecAuMoinsUneLettre, OGMDP_AvecAuMoinsUnChiffre, OGMDP_AvecMelangeMinusculeMajuscule};
  FDureeMaximumMotDePasse = 330;
  FPolitique = PCMPP_Aucune;
  FActiverEnvoiCodePINParSMS = false;
  // LireSelonVersion puts in the same three modes when an older file holds MGDA_PasEncoreChoisi.
  FModesDoubleAuthentification = {MGDA_Inactive, MGDA_NotificationSeulement, MGDA_SaisieCodePIN};
  FAutoriserReInitialisationCodePIN = true;
}

void _TParametresSaisieMotsDePasse::SignalerModification(std::int32_t ANumero, TRef<ICustomParametre> AValeur)
{
  // The test of FSignalement is needed because calling an empty std::function throws.
  if (!ModificationSansJournal() && FSignalement) FSignalement(ANumero, std::move(AValeur));
}

void _TParametresSaisieMotsDePasse::SetTailleMinMotDePasse(std::int32_t AValeur)
{
  // An unchanged value leaves before AvantModification, so setting or replaying the current value
  // reports nothing. The other setters follow the same pattern.
  if (AValeur == FTailleMinMotDePasse) return;
  // Runs while the field still holds the old value; if it throws, the field is left as it was.
  AvantModification();
  FTailleMinMotDePasse = AValeur;
  // The number and the parameter name form a key that RejouerModification looks up again, so both
  // places must change together.
  SignalerModification(cTailleMin, CreerParametreInteger(AValeur, "ATailleMinMotDePasse"));
}

void _TParametresSaisieMotsDePasse::SetOptionsGenerationMotDePasse(TypeOptionsGenerationMotDePasse AValeur)
{
  // The sets are compared through their masks, the same form that is reported below.
  if (MasqueOptions(AValeur) == MasqueOptions(FOptionsGenerationMotDePasse)) return;
  AvantModification();
  FOptionsGenerationMotDePasse = AValeur;
  SignalerModification(cOptionsGeneration, CreerParametreCardinal(MasqueOptions(AValeur), "AOptionsGenerationMotDePasse"));
}

void _TParametresSaisieMotsDePasse::SetDureeMaximumMotDePasse(std::int32_t AValeur)
{
  if (AValeur == FDureeMaximumMotDePasse) return;
  AvantModification();
  FDureeMaximumMotDePasse = AValeur;
  SignalerModification(cDureeMaximum, CreerParametreInteger(AValeur, "ADureeMaximumMotDePasse"));
}

void _TParametresSaisieMotsDePasse::SetPolitiqueChangementMotDePassePerime(TypePolitiqueChangementMotDePassePerime AValeur)
{
  if (AValeur == FPolitique) return;
  AvantModification();
  FPolitique = AValeur;
  // The policy travels as its ordinal, so reordering the enumeration would change the meaning of
  // values already recorded.
  SignalerModification(cPolitique, CreerParametreInteger(static_cast<std::int32_t>(AValeur), "APolitiqueChangementMotDePassePerime"));
}

void _TParametresSaisieMotsDePasse::SetActiverEnvoiCodePINParSMS(bool AValeur)
{
  if (AValeur == FActiverEnvoiCodePINParSMS) return;
  AvantModification();
  FActiverEnvoiCodePINParSMS = AValeur;
  SignalerModification(cEnvoiPINParSMS, CreerParametreBooleen(AValeur, "AActiverEnvoiCodePINParSMS"));
}

void _TParametresSaisieMotsDePasse::SetModesDoubleAuthentification(TypeModesGestionDoubleAuthentification AValeur)
{
  if (MasqueModes(AValeur) == MasqueModes(FModesDoubleAuthentification)) return;
  AvantModification();
  FModesDoubleAuthentification = AValeur;
  SignalerModification(cModesDoubleAuth, CreerParametreCardinal(MasqueModes(AValeur), "AModesDoubleAuthentification"));
}

void _TParametresSaisieMotsDePasse::SetAutoriserReInitialisationCodePIN(bool AValeur)
{
  if (AValeur == FAutoriserReInitialisationCodePIN) return;
  AvantModification();
  FAutoriserReInitialisationCodePIN = AValeur;
  SignalerModification(cReInitCodePIN, CreerParametreBooleen(AValeur, "AAutoriserReInitialisationCodePIN"));
}

// The calls carry no field names: position is the only link to Lire. Adding or moving a field
// needs the same step there, and a version test in LireSelonVersion for files written before the
// change.
void _TParametresSaisieMotsDePasse::Ecrire(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  AFormateur->WriteInteger(FTailleMinMotDePasse);
  AFormateur->WriteCardinal(MasqueOptions(FOptionsGenerationMotDePasse));
  AFormateur->WriteInteger(FDureeMaximumMotDePasse);
  AFormateur->WriteInteger(static_cast<std::int32_t>(FPolitique));
  AFormateur->WriteBoolean(FActiverEnvoiCodePINParSMS);
  AFormateur->WriteCardinal(MasqueModes(FModesDoubleAuthentification));
  AFormateur->WriteBoolean(FAutoriserReInitialisationCodePIN);
}

// Fills the fields without the setters, so a load in this layout makes no change reports from
// here.
void _TParametresSaisieMotsDePasse::Lire(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  FTailleMinMotDePasse = AFormateur->ReadInteger();
  FOptionsGenerationMotDePasse = OptionsDepuis(AFormateur->ReadCardinal());
  FDureeMaximumMotDePasse = AFormateur->ReadInteger();
  // The range is checked on the full integer before the cast: narrowed to 8 bits first, 256 would
  // turn into 0 and pass as a valid policy.
  const std::int32_t politique = AFormateur->ReadInteger();
  if (politique < PCMPP_Aucune || politique > PCMMP_ForcerChangement) throw ERangeError(std::string("Politique de mot de passe périmé hors limites"));
  FPolitique = static_cast<TypePolitiqueChangementMotDePassePerime>(politique);
  FActiverEnvoiCodePINParSMS = AFormateur->ReadBoolean();
  FModesDoubleAuthentification = ModesDepuis(AFormateur->ReadCardinal());
  FAutoriserReInitialisationCodePIN = AFormateur->ReadBoolean();
}

// Replays through the setters, so the change is reported again unless ModificationSansJournal
// holds, no receiver is set or the value is already in place.
void _TParametresSaisieMotsDePasse::RejouerModification(std::int32_t ANumero, const TDictionnaireParametres& AParametres)
{
  switch (ANumero)
  {
    case cTailleMin: SetTailleMinMotDePasse(AParametres.GetInteger("ATailleMinMotDePasse")); break;
    case cOptionsGeneration:
      SetOptionsGenerationMotDePasse(OptionsDepuis(AParametres.GetCardinal("AOptionsGenerationMotDePasse")));
      break;
    case cDureeMaximum: SetDureeMaximumMotDePasse(AParametres.GetInteger("ADureeMaximumMotDePasse")); break;
    case cPolitique:
    {
      const std::int32_t p = AParametres.GetInteger("APolitiqueChangementMotDePassePerime");
      // Throws before the setter is called, so a bad ordinal leaves the block unchanged.
      if (p < PCMPP_Aucune || p > PCMMP_ForcerChangement) throw ERangeError(std::string("Politique de mot de passe périmé hors limites"));
      SetPolitiqueChangementMotDePassePerime(static_cast<TypePolitiqueChangementMotDePassePerime>(p));
      break;
    }
    case cEnvoiPINParSMS: SetActiverEnvoiCodePINParSMS(AParametres.GetBooleen("AActiverEnvoiCodePINParSMS")); break;
    case cModesDoubleAuth:
      SetModesDoubleAuthentification(ModesDepuis(AParametres.GetCardinal("AModesDoubleAuthentification")));
      break;
    case cReInitCodePIN: SetAutoriserReInitialisationCodePIN(AParametres.GetBooleen("AAutoriserReInitialisationCodePIN")); break;
    default: break;
  }
}

// FBase is a plain pointer that takes no reference, so the base must still be alive when Lire
// runs.
TNetParametresSaisieMotsDePasse::TNetParametresSaisieMotsDePasse(IInterface* ABase, _TParametresSaisieMotsDePasse* AParametres)
    : TNetParametresBase(ABase, cNom, AParametres), FBase(ABase)
{
}

void TNetParametresSaisieMotsDePasse::Lire(IFormatter* AFormateur)
{
  TRef<IBaseFichierNet> base = Supports<IBaseFichierNet>(FBase);
  // Without IBaseFichierNet there is no stored version to choose a layout by, so the inherited
  // read takes over, signature included.
  if (!base)
  {
    TNetParametresBase::Lire(AFormateur);
    return;
  }
  // The signature precedes the fields and has to be consumed before the first of them is read.
  LireSignature(AFormateur);
  TypeProduitKovalin produit;
  TypeGenreApplicationKovalin genre;
  TypePaysDistribution pays;
  TypeVersion ecrivain;
  // Only the writer's version is used below; the other three are outputs the call requires.
  base->InfosEcrivain(produit, genre, pays, ecrivain);
  LireSelonVersion(*static_cast<_TParametresSaisieMotsDePasse*>(Parametres()), AFormateur, base->VersionBase(), ecrivain);
}

// Before 6.0.1 the stream holds length and options only. From 6.0.1 come the duration and a
// Boolean since dropped, and 8.0.0 adds the SMS flag and the modes. From 8.0.1 the policy takes
// the place of that Boolean, and 8.0.7 appends the PIN reset flag. Fields absent from the stream
// keep the value they had in P.
void TNetParametresSaisieMotsDePasse::LireSelonVersion(_TParametresSaisieMotsDePasse& P, IFormatter* F,
                                                       const TypeVersion& AVersionStockee, const TypeVersion& AVersionEcrivain)
{
  const TypeVersion& v = AVersionStockee;
  // The negated comparison means "8.0.7 or later"; the tests below read the same way.
  if (!(v < TypeVersion({8, 0, 7})))
    P.Lire(F, TFSPersistanceParametresBase::Classe());
  else
  {
    // Older layouts: each value through its setter.
    P.SetTailleMinMotDePasse(F->ReadInteger());
    P.SetOptionsGenerationMotDePasse(OptionsDepuis(F->ReadCardinal()));
    if (!(v < TypeVersion({6, 0, 1})))
    {
      P.SetDureeMaximumMotDePasse(F->ReadInteger());
      if (v < TypeVersion({8, 0, 1}))
      {
        // The value still has to be read: skipping it would shift every later field, and the SMS
        // flag would receive this Boolean.
        F->ReadBoolean();  // a setting of those versions, dropped
        if (!(v < TypeVersion({8, 0, 0})))
        {
          P.SetActiverEnvoiCodePINParSMS(F->ReadBoolean());
          TypeModesGestionDoubleAuthentification modes = ModesDepuis(F->ReadCardinal());
          // Replaces the whole set, so other modes stored beside MGDA_PasEncoreChoisi are dropped
          // too.
          if (modes.Contient(MGDA_PasEncoreChoisi)) modes = {MGDA_Inactive, MGDA_NotificationSeulement, MGDA_SaisieCodePIN};
          P.SetModesDoubleAuthentification(modes);
        }
      }
      else
      {
        const std::int32_t politique = F->ReadInteger();
        if (politique < PCMPP_Aucune || politique > PCMMP_ForcerChangement)
          throw ERangeError(std::string("Politique de mot de passe périmé hors limites"));
        P.SetPolitiqueChangementMotDePassePerime(static_cast<TypePolitiqueChangementMotDePassePerime>(politique));
        P.SetActiverEnvoiCodePINParSMS(F->ReadBoolean());
        P.SetModesDoubleAuthentification(ModesDepuis(F->ReadCardinal()));
      }
    }
  }
  // Applies to every layout, the newest included: a stored 6 becomes 8, while 12 stays.
  if (P.GetTailleMinMotDePasse() < 8) P.SetTailleMinMotDePasse(8);
  // This test uses the version of the writer, not that of the stored layout. An empty version
  // means the writer is unknown, and the options are then left as read.
  if (!AVersionEcrivain.Numeros.empty() && AVersionEcrivain < TypeVersion({5, 0, 2}))
  {
    // Works on a copy and adds to it, so options already present survive; the setter does nothing
    // if all three were there.
    TypeOptionsGenerationMotDePasse o = P.GetOptionsGenerationMotDePasse();
    o.Inclure(OGMDP_AvecAuMoinsUneLettre);
    o.Inclure(OGMDP_AvecAuMoinsUnChiffre);
    o.Inclure(OGMDP_AvecMelangeMinusculeMajuscule);
    P.SetOptionsGenerationMotDePasse(o);
  }
}
