! A by-reference caller's view of the record engine: strings with their
! hidden lengths, float arrays in both precisions with the logical
! small-value flag, DO-list selections of a Fortran 3-D array (first index
! fastest, one lower bound), and the encodings.
program vnf_record_arrays
  implicit none
  integer, external :: vnuopn, vnsfpr
  character(len=*), parameter :: fname = 'vnf_record_arrays.vnf'
  real :: a(0:3, 0:2, 0:1), b(0:3, 0:2, 0:1), vals(24), back(24)
  integer :: fid, ier, count, u, i, j, k, n, dexp, prev, words(3), ival
  integer :: idl(3), jdl(3), kdl(3), scratch(24), delivered, stored
  character(len=8) :: short
  real :: f

  ! Encodings.
  ier = 0
  call vnul2i(-100000, words, ier)
  if (any(words /= [16384, 3, 1696])) error stop 'vnul2i words'
  call vnui2l(words, ival, ier)
  if (ival /= -100000 .or. ier /= 0) error stop 'vnui2l'
  call vnuf2i(100.0, 0, words, ier)
  if (any(words /= [18432, 0, 16398])) error stop 'vnuf2i words'
  call vnui2f(.false., words, f, dexp, ier)
  if (transfer(f, 0) /= transfer(100.0, 0) .or. dexp /= 0 .or. ier /= 0) error stop 'vnui2f'

  do k = 0, 1
    do j = 0, 2
      do i = 0, 3
        a(i, j, k) = 100.0 * i + 10.0 * j + k
      end do
    end do
  end do

  open (newunit=u, file=fname, status='unknown')
  close (u, status='delete')
  fid = vnuopn(fname, 1, ier, count)
  if (fid < 1 .or. ier /= 0) error stop 'create failed'
  prev = vnsfpr(fid, -6, ier)
  call vnwchr(fid, 'Hello, record engine', ier)
  idl = [3, 0, -3]
  jdl = [1, 2, 1]
  kdl = [1, 1, 1]
  call vnwfa3(fid, 0, 3, 2, 1, idl, jdl, kdl, a, 0, ier)
  vals = [(real(i) * 0.5, i = 1, 24)]
  call vnwfa(fid, 24, vals, 5, ier)
  prev = vnsfpr(fid, -3, ier)
  call vnwfa(fid, 24, vals, 0, ier)
  if (ier /= 0) error stop 'writes failed'
  call vnucls(fid, ier)

  fid = vnuopn(fname, 0, ier, count)
  if (ier /= 0) error stop 'reopen failed'
  call vnusek(fid, 16, ier)
  call vnrchr(fid, short, delivered, stored, ier)
  if (short /= 'Hello, r' .or. delivered /= 8 .or. stored /= 20) error stop 'vnrchr short'
  ! The selection reads back in visiting order: (3,1,1) (0,1,1) (3,2,1) (0,2,1).
  call vnrfa(fid, 24, .false., n, back, dexp, scratch, ier)
  if (n /= 4 .or. ier /= 0) error stop 'vnrfa count'
  if (any(transfer(back(1:4), [0]) /= transfer([311.0, 11.0, 321.0, 21.0], [0]))) error stop 'DO-list order'
  call vnrfa(fid, 24, .true., n, back, dexp, scratch, ier)
  if (dexp /= 5 .or. any(transfer(back, [0]) /= transfer(vals, [0]))) error stop 'full precision'
  b = -1.0
  idl = [0, 3, 1]
  jdl = [0, 2, 1]
  kdl = [0, 1, 1]
  call vnrfa3(fid, .false., 0, 3, 2, 1, idl, jdl, kdl, b, dexp, ier)
  if (ier /= 0) error stop 'vnrfa3'
  if (maxval(abs(reshape(b, [24]) - vals)) > 12.0 / 65535.0) error stop 'reduced values'
  call vnucls(fid, ier)

  open (newunit=u, file=fname, status='old')
  close (u, status='delete')
  stop 0
end program vnf_record_arrays
