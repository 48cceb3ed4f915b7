// Romanized Tamil text in the University scheme to letter code.
//
// The engine, its flags, the expansions and the treatment of every byte are
// those of the Nelvi/Madurai reader (see romanized.cpp); only the token table
// differs.  Here an upper-case vowel alone is the short vowel and with its
// lower-case letter the long one ("A" a, "Aa" aa), "ee" and "oo" are the long
// e and o, "Ah" is the aytham, "N" is the alveolar na and "N2" nna, "L2" zha,
// "d" ta and "h" ha; an at sign starts no token and "ns" is no conjunct.
#include "readers/university.h"

#include <iterator>

#include "readers/romanized_tokens.h"

namespace kaviron {
namespace {

using namespace romanized;

// Each entry: the alternatives, each followed by a comma, then the code for
// the byte alone and the code for each alternative.
inline constexpr const char* UNIVERSITY_TOKENS[] = {
    /* 0x40 @ */ "@",
    /* 0x41 A */ "Aa,Ai,Au,Ah,novyz",
    /* 0x42 B */ "I",
    /* 0x43 C */ "Ch,CH,CCC",
    /* 0x44 D */ "Dh,DH,EGG",
    /* 0x45 E */ "Ee,tu",
    /* 0x46 F */ "\xCA",
    /* 0x47 G */ "a",
    /* 0x48 H */ "V",
    /* 0x49 I */ "Ii,pq",
    /* 0x4A J */ "W",
    /* 0x4B K */ "Ksh,Ks,AXX",
    /* 0x4C L */ "Lh,L2,POO",
    /* 0x4D M */ "J",
    /* 0x4E N */ "NG,NY,Nn,N2,RBDRF",
    /* 0x4F O */ "Oo,OW,wxy",
    /* 0x50 P */ "Ph,I\xCA",
    /* 0x51 Q */ "z",
    /* 0x52 R */ "Q",
    /* 0x53 S */ "Shri,Sri,SHRI,SRI,Sh,SH,U\xAF\xAF\xAF\xAF" "TT",
    /* 0x54 T */ "Th,TH,EGG",
    /* 0x55 U */ "Uu,rs",
    /* 0x56 V */ "N",
    /* 0x57 W */ "N",
    /* 0x58 X */ "X",
    /* 0x59 Y */ "K",
    /* 0x5A Z */ "Zh,PP",
    /* 0x5B [ */ "[",
    // "\rm" gives the command code 0xB5, as in the other romanized reader.
    /* 0x5C \ */ "\\(TAMIL),\\(TAMIL20),\\Tamil,\\tamil,\\bt,"
                 "\\(ROMAN),\\(ROMAN20),\\roman,\\endtamil,\\et,"
                 "\\rm,\\old,\\OLD,\\new,\\NEW,\\grantham,\\GRANTHAM,"
                 "\\\xB3\xB3\xB3\xB3\xB3\xB4\xB4\xB4\xB4\xB4\xB5\xB6\xB6\xB7\xB7\xB8\xB8",
    /* 0x5D ] */ "]",
    /* 0x5E ^ */ "^",
    /* 0x5F _ */ "_",
    /* 0x60 ` */ "`",
    /* 0x61 a */ "aa,ae,ai,ao,au,nouvyy",
    /* 0x62 b */ "I",
    /* 0x63 c */ "ch,CC",
    /* 0x64 d */ "dh,GG",
    /* 0x65 e */ "ea,ee,ei,eo,eu,tuu\xC0\xC1\xC2",
    /* 0x66 f */ "\xCA",
    /* 0x67 g */ "giraan,giraaL,giraar,giradhu,girEn,giraay,A\xD9\xDA\xDB\xDC\xDD\xDE",
    /* 0x68 h */ "V",
    /* 0x69 i */ "ia,ie,ii,io,iu,p\xC3" "qq\xC4\xC5",
    /* 0x6A j */ "W",
    /* 0x6B k */ "ksh,ks,kiraan,kiraaL,kiraar,kiradhu,kirEn,kiraay,AXX\xD9\xDA\xDB\xDC\xDD\xDE",
    /* 0x6C l */ "lh,MO",
    /* 0x6D m */ "J",
    /* 0x6E n */ "n^,ndr,ngg,ngk,nych,nyc,nyj,nng,ngng,nth,ndh,nN,ng,nk,nch,nc,nj,nd,nt,nr,"
                 "RH\xCB\xCC\xCC\xCD\xCD\xCE\xCF\xCF\xD0\xD0" "H\xCC\xCC\xCD\xCD\xCE\xD1\xD1\xCB",
    /* 0x6F o */ "oo,ow,wxy",
    /* 0x70 p */ "ph,I\xCA",
    /* 0x71 q */ "z",
    /* 0x72 r */ "rkk,rk,rchch,rch,rcc,rc,rthth,rth,rtth,rtt,rt,rpp,rp,"
                 "L\xD4\xD4\xD5\xD5\xD5\xD5\xD7\xD7\xD7\xD6\xD6\xD8\xD8",
    /* 0x73 s */ "shri,sri,sree,sh,C\xAF\xAF\xAF" "T",
    /* 0x74 t */ "tth,th,tr,E\xD2" "G\xD3",
    /* 0x75 u */ "ua,ue,ui,uo,uu,r\xC6\xC7\xC8\xC9" "s",
    /* 0x76 v */ "N",
    /* 0x77 w */ "N",
    /* 0x78 x */ "X",
    /* 0x79 y */ "K",
    /* 0x7A z */ "zh,OO",
};
static_assert(std::size(UNIVERSITY_TOKENS) == TOKEN_ENTRIES);

constexpr TokenTable UNIVERSITY_TABLE = compile_tokens(UNIVERSITY_TOKENS);

}  // namespace

const TokenTable& romanized::university_table() noexcept { return UNIVERSITY_TABLE; }

Progress read_university(UniversityState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    return read_with_tokens(state.reader, UNIVERSITY_TABLE, in, out, last);
}

std::size_t finish(UniversityState& state, MutableByteSpan out) noexcept { return finish(state.reader, out); }

std::size_t read_university(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(
        UniversityState{}, in, out,
        [](UniversityState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_university(s, i, o, l); },
        [](UniversityState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
