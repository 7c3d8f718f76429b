# An independent model of the run in Python, written from the rules of the
# report and the search, used only to make the golden transcripts here:
#   python3 reference_model.py VCONT PCONT TCONT TREFK VPS VSPPS UPS report.out console.out
# Python floats are IEEE doubles and %e / %f are correctly rounded, so the
# bytes it writes are what the program must write.
import math,sys
PS=[-6.12335e-09,4.70372e-06,4.41367e-05,0.0396479,1.09506,47.897,600.109]
VL=[1.22545e-18,-8.43907e-16,2.65284e-13,-4.54617e-11,7.41429e-09,-4.63022e-08,0.00100016]
VVL=[4.44428e-10,-2.24966e-07,4.67443e-05,-0.00515763,0.325689,-11.6109,194.44]
VVH=[3.30034e-12,-3.16326e-09,1.26899e-06,-0.000274159,0.0339127,-2.30607,68.745]
import struct
def f32(x): return struct.unpack('f',struct.pack('f',x))[0]
UL=[f32(v) for v in [-1.23164e-9,7.72062e-7,-1.74864e-4,0.0208691,-1.15431,4206.85,40.5456]]
UV=[-1.39126e-10,9.35497e-08,-3.14164e-05,-0.00288782,-0.11521,1380.53,2375210.0]
rep=[];con=[]
def lines(l,ch): (rep if ch==6 else con).extend(l)
def special(w,x):
    t='NaN' if math.isnan(x) else ('Infinity' if x>0 else '-Infinity')
    return (' '+t).ljust(w)[:w]
def E(x):
    if math.isnan(x) or math.isinf(x): return special(14,x)
    if x==0: return ' 0.0000000E+00'
    s='%.7e'%abs(x); m,e=s.split('e'); e=int(e)
    t=('-' if x<0 else '')+m+(('E%+03d'%e) if abs(e)<=99 else ('%+04d'%e))
    return t.rjust(14)
def F(x,w,d):
    if math.isnan(x) or math.isinf(x): return special(w,x)
    s='%.*f'%(d,abs(x)); z=all(c in '0.' for c in s)
    s=('-' if x<0 and not z else '')+s
    if len(s)>w:
        i=1 if s[0]=='-' else 0
        if s[i]=='0' and s[i+1]=='.': s=s[:i]+s[i+1:]
    if len(s)>w: return '*'*w
    return s.rjust(w)
WARN=['','',' Out of property validity range ','','']
def warn(T):
    if T>200.0 or T<5.0:
        lines(WARN,6); lines(WARN,-1)
def hor(c,T):
    p=c[0]
    for k in range(1,7): p=p*T+c[k]
    return p
def PSAT(T): warn(T); return hor(PS,T)
def VLSAT(T): warn(T); return hor(VL,T)
def VVSAT(T): warn(T); return hor(VVL if T<100.0 else VVH,T)
def ULSAT(T): warn(T); return hor(UL,T)
def UVSAT(T): warn(T); return hor(UV,T)
def div(a,b):
    try: return a/b
    except ZeroDivisionError:
        if a==0 or math.isnan(a): return math.nan
        return math.copysign(math.inf,a)*math.copysign(1,b)
def mul(a,b):
    return a*b
def run(VCONT,PCONT,TCONT,TREFK,VPS,VSPPS,UPS):
    global rep,con; rep=[];con=[]
    VTOT=VCONT+VPS
    PVAP0=PSAT(TCONT);VVAP0=VVSAT(TCONT);UVAP0=UVSAT(TCONT)
    lines([' Initial Vapour Pressure      = '+E(PVAP0)+' Pa',' Initial Vapour Density       = '+E(div(1.0,VVAP0))+' kg/m3',' Initial Vapour Sp. Int. En.. = '+E(UVAP0)+' J/kg',''],6)
    MVAP0=div(VCONT,VVAP0); EVAP0=MVAP0*UVSAT(TCONT)
    lines(['',' Initial Vapour Mass      = '+E(MVAP0)+' kg ',' Initial Vapour Energy    = '+E(EVAP0)+' J ',''],6)
    RAIR=287.0606918456121; CVAIR=1014.0-RAIR
    lines(['',' Air gas constant          = '+F(RAIR,10,3)+' J/(kg K) ',' Air Cv                    = '+F(CVAIR,10,3)+' J/(kg K) ',''],6)
    PAIR0=PCONT-PVAP0; RHOAIR0=div(PAIR0,((TCONT+273.15)*RAIR))
    lines(['',' Initial Air Pressure         = '+E(PAIR0)+' Pa',' Initial Air Density          = '+E(RHOAIR0)+' kg/m3',''],6)
    MAIR0=VCONT*RHOAIR0; EAIR0=(MAIR0*CVAIR)*((TCONT+273.15)-TREFK)
    lines(['',' Initial Air Mass      = '+E(MAIR0)+' kg ',' Initial Air Energy    = '+E(EAIR0)+' J ',''],6)
    MPS=div(VPS,VSPPS); EPS=MPS*UPS
    lines(['',' Initial Liquid Mass in P.S.  = '+E(MPS)+' kg ',' Initial Energy in P.S.       = '+E(EPS)+' J ',''],6)
    MAIR=MAIR0; MWAT=MVAP0+MPS; UTOT=(EVAP0+EAIR0)+EPS
    lines(['',' Final Air Mass in Containment    = '+E(MAIR)+' kg ',' Final Water Mass in Containment  = '+E(MWAT)+' kg ',' Final Energy in Containment      = '+E(UTOT)+' J ',''],6)
    st={'X':0.0}
    def FRES(T):
        v=div(VTOT,MWAT); vl=VLSAT(T); vv=VVSAT(T)
        st['X']=div(v-vl,vv-vl); xl=1.0-st['X']; ul=ULSAT(T); uv=UVSAT(T)
        uair=((T+273.15)-TREFK)*(MAIR*CVAIR)
        um=xl*ul+uv*st['X']; uw=um*MWAT
        return (UTOT-uair)-uw
    TA=5.0;FA=FRES(TA);TB=200.0;FB=FRES(TB)
    if FA*FB>0:
        m=['','',' The temperature range does not separate a root ','','']
        lines(m,6);lines(m,-1);return
    for it in range(1,1001):
        if it<=100:
            q=div(TB-TA,FB-FA); T=TA-FA*q
        else: T=(TA+TB)*0.5
        Fv=FRES(T)
        l=['  Iter = '+('%5d'%it)+' T = '+F(T,10,2)+' F(T) = '+E(Fv)]
        lines(l,6);lines(l,-1)
        if abs(Fv)<1.0: break
        if Fv*FA<0: TB=T;FB=Fv
        else: TA=T;FA=Fv
    TFIN=T;PV=PSAT(TFIN);ML=(1.0-st['X'])*MWAT;VG=VTOT-VLSAT(TFIN)*ML
    PA=div((TFIN+273.15)*(RAIR*MAIR),VG);PT=PV+PA
    l=['',' Final Temperature = '+F(TFIN,14,2)+' \xb0C',' Final Pressure =    '+E(PT)+' Pa',' Final Vapour P. =   '+E(PV)+' Pa',' Final Air P.    =   '+E(PA)+' Pa','']
    lines(l,6);lines(l,-1)
vals=[float(v) for v in sys.argv[1:8]]
run(*vals)
open(sys.argv[8],'wb').write(''.join(x+'\r\n' for x in rep).encode('latin-1'))
open(sys.argv[9],'wb').write(''.join(x+'\r\n' for x in con).encode('latin-1'))
