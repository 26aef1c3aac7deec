! A by-reference caller's whole cycle on a VNF file: create it, append
! datasets, close it, reopen it READ/WRITE and append one more, close, then
! reopen it READ and read every dataset back through its directory entry.
program vnf_files_cycle
  implicit none
  integer, external :: vnuopn
  character(len=*), parameter :: fname = 'vnf_files_cycle.vnf'
  integer :: fid, ier, count, k, u

  open (newunit=u, file=fname, status='unknown')
  close (u, status='delete')

  ier = 0
  fid = vnuopn(fname, 1, ier, count)
  if (fid < 1 .or. ier /= 0) error stop 'create failed'
  do k = 1, 3
    call append(fid, k)
  end do
  call vnucls(fid, ier)
  if (ier /= 0) error stop 'close after create failed'

  fid = vnuopn(fname, 2, ier, count)
  if (ier /= 0 .or. count /= 3) error stop 'reopen READ/WRITE failed'
  call vnsdsp(fid, count + 1, ier)
  call append(fid, 4)
  call vnucls(fid, ier)
  if (ier /= 0) error stop 'close after append failed'

  fid = vnuopn(fname, 0, ier, count)
  if (ier /= 0 .or. count /= 4) error stop 'reopen READ failed'
  do k = 1, 4
    call check(fid, k)
  end do
  call vnucls(fid, ier)
  if (ier /= 0) error stop 'final close failed'
  stop 0

contains

  subroutine append(fid, k)
    integer, intent(in) :: fid, k
    integer :: rfu(10), vals(100), addr, length, i, ier
    character(len=64) :: comment
    rfu = -3
    write (comment, '(a,i0)') 'dataset ', k
    do i = 1, 100
      vals(i) = k * 1000 + i
    end do
    ier = 0
    call vnwhed(fid, 6, k, -3, -3, rfu, ' ', comment, addr, ier)
    call vnwia(fid, 100, vals, ier)
    call vnwlds(fid, addr, length, ier)
    call vndput(fid, 6, k, length, addr, ' ', comment, ier)
    if (ier /= 0) error stop 'append failed'
  end subroutine append

  subroutine check(fid, k)
    integer, intent(in) :: fid, k
    integer :: vals(100), addr, length, i, ier, typ, iatype, version, nrfu
    integer :: tc, tl, cc, cl, n, dlen, daddr
    character(len=16) :: tlabel, dlabel
    character(len=64) :: comment, dcomment, want
    ier = 0
    write (want, '(a,i0)') 'dataset ', k
    call vndget(fid, k, typ, iatype, dlen, daddr, dlabel, dcomment, ier)
    if (ier /= 0 .or. typ /= 6 .or. iatype /= k) error stop 'directory entry wrong'
    if (dlabel /= 'Int/Float List' .or. dcomment /= want) error stop 'entry labels wrong'
    call vnsdsp(fid, k, ier)
    call vnrhed(fid, addr, typ, iatype, version, length, nrfu, tlabel, tc, tl, comment, cc, cl, ier)
    if (ier /= 0 .or. addr /= daddr .or. length /= dlen) error stop 'header wrong'
    if (comment /= want) error stop 'header comment wrong'
    call vnria(fid, 100, n, vals, ier)
    if (ier /= 0 .or. n /= 100) error stop 'body read failed'
    do i = 1, 100
      if (vals(i) /= k * 1000 + i) error stop 'body values wrong'
    end do
  end subroutine check

end program vnf_files_cycle
